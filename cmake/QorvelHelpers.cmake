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
  set(${out} ${files} PARENT_SCOPE)
endfunction()
