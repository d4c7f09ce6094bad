# Build speed: most of a compile here is parsing Qt's and the standard library's headers, and
# most of a link is reading debug information, so both are cut where it changes nothing run.

# mold (else lld) links the large test programs in a fraction of what the default linker takes.
# Only what does not ship: this mold marks packed relocations without the version glibc's
# loader asks for, so the program and its libraries keep the default linker and their packing.
option(QORVEL_FAST_LINKER "Link tests and benchmarks with mold or lld when there is one" ON)
set(QORVEL_FAST_LINKER_FLAG "")
if(QORVEL_FAST_LINKER AND NOT WIN32)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" QORVEL_LINKER_${linker})
    if(QORVEL_LINKER_${linker})
      set(QORVEL_FAST_LINKER_FLAG -fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()

# For the folder it is called in (tests, benchmarks): the fast linker, without packed relocations.
macro(qorvel_use_fast_linker)
  if(QORVEL_FAST_LINKER_FLAG)
    get_directory_property(qorvel_link_options LINK_OPTIONS)
    list(REMOVE_ITEM qorvel_link_options -Wl,-z,pack-relative-relocs)
    list(APPEND qorvel_link_options ${QORVEL_FAST_LINKER_FLAG})
    set_directory_properties(PROPERTIES LINK_OPTIONS "${qorvel_link_options}")
  endif()
endmacro()

# "lines" keeps file and line tables only (backtraces, profilers), about a third less to compile;
# CI sets it, a developer's build keeps full debug information.
set(QORVEL_DEBUG_INFO "full" CACHE STRING "Debug information: full or lines")
set_property(CACHE QORVEL_DEBUG_INFO PROPERTY STRINGS full lines)
if(QORVEL_DEBUG_INFO STREQUAL "lines")
  foreach(config RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

# For the test folders: their own code is mostly optimising time (gtest's and the coroutines'
# bodies), so it builds at -Og, about half as long as -O2; the code they test keeps its level.
# scripts/build turns this and QORVEL_PCH on for the folders it configures; a build folder made
# before them keeps its flags, so its objects stay valid.
option(QORVEL_TESTS_OG "Build the tests' own code at -Og" OFF)
macro(qorvel_test_folder)
  qorvel_use_fast_linker()
  if(QORVEL_TESTS_OG)
    add_compile_options($<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
  endif()
endmacro()

# Precompiled headers: what nearly every file of a target includes, parsed once per target.
option(QORVEL_PCH "Precompile the common Qt and standard headers" OFF)
set(QORVEL_PCH_CORE
  <algorithm> <array> <chrono> <cstdint> <functional> <map> <memory> <optional> <stdexcept>
  <string> <utility> <vector>
  <QObject> <QString> <QStringView> <QStringList> <QList> <QMap> <QHash> <QSet> <QByteArray>
  <QVariant> <QPointer> <QTimer> <QElapsedTimer> <QDateTime> <QUrl> <QDebug> <QCoroTask>
  <QCoroSignal>)
set(QORVEL_PCH_GUI ${QORVEL_PCH_CORE} <QColor> <QImage> <QRectF>)
set(QORVEL_PCH_WIDGETS ${QORVEL_PCH_GUI}
  <QApplication> <QWidget> <QLabel> <QFrame> <QVBoxLayout> <QHBoxLayout> <QAbstractButton>
  <QToolButton> <QLineEdit> <QScrollArea> <QMenu> <QPainter> <QPainterPath> <QPixmap> <QIcon>
  <QFont> <QFontMetrics> <QPalette> <QTextLayout> <QEvent> <QMouseEvent> <QVariantAnimation>)
# The application's records are read with nlohmann's JSON, which half its files include.
set(QORVEL_PCH_APP ${QORVEL_PCH_WIDGETS} <nlohmann/json.hpp>)
set(QORVEL_PCH_TESTS ${QORVEL_PCH_APP}
  <gtest/gtest.h> <gmock/gmock.h> <QTest> <QSignalSpy> <QTemporaryDir> <QDir> <QFile>
  <QCoreApplication>)

# qorvel_precompile(target SET): SET is CORE, GUI, WIDGETS, APP or TESTS. Worth it only for targets
# with many files; each target builds its own header once.
function(qorvel_precompile target set)
  if(NOT QORVEL_PCH)
    return()
  endif()
  set(headers)
  foreach(header IN LISTS QORVEL_PCH_${set})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
