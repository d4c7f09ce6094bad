# Collects the sources of one folder tree, so adding a file needs no CMake edit.
function(qorvel_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  # OS pieces are chosen here, never by #ifdef in logic.
  list(FILTER files EXCLUDE REGEX "/os/win32/|_win32\\.cpp$")
  # Test peers installed from npm bring sources of their own.
  list(FILTER files EXCLUDE REGEX "/node_modules/")
  # Ninja's automoc step misses a header added after its last run, so a new Q_OBJECT class
  # would link without its moc code; when the file list changes, make this folder's automoc rerun.
  string(SHA1 key "${ARGN}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/qorvel_globs/${key}.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${files}")
    file(WRITE ${list_file} "${files}")
    file(GLOB stamps ${CMAKE_CURRENT_BINARY_DIR}/*_autogen/timestamp)
    if(stamps)
      file(REMOVE ${stamps})
    endif()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Our own folders treat warnings as errors: one tolerated warning becomes a thousand.
macro(qorvel_strict_warnings)
  if(QORVEL_WERROR)
    add_compile_options(-Werror)
  endif()
endmacro()

# A module the program loads at first use: data/<name> beside it, exporting only what
# `map_file` (a version script) lists, so the loader has few symbols to bind.
function(qorvel_add_module name map_file)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${QORVEL_DATA_DIR})
  target_link_options(${name} PRIVATE -Wl,--version-script=${map_file})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map_file})
endfunction()
