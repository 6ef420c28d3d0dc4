# Finds libedit, for line editing at a terminal on POSIX systems.
#
# quorvel_find_libedit(OUT) sets OUT to a target to link, or to nothing, with
# a one-line message, where libedit is missing. It is found through
# pkg-config, or else by its header and library names. With
# QUORVEL_STATIC_LIBEDIT it is linked statically where its static library and
# those it needs in turn all exist and link together (loading them at every
# start would cost a short run more than the rest of it), else dynamically.
function(quorvel_find_libedit out)
  set(${out} "" PARENT_SCOPE)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBEDIT QUIET libedit)
  endif()
  if(LIBEDIT_FOUND)
    set(include_dirs ${LIBEDIT_INCLUDE_DIRS})
    set(dynamic ${LIBEDIT_LINK_LIBRARIES})
    set(dirs ${LIBEDIT_STATIC_LIBRARY_DIRS} ${LIBEDIT_LIBRARY_DIRS})
    # What a static link needs: libedit's own list, and what a library on it
    # needs in turn where pkg-config knows it (libbsd needs libmd).
    set(names ${LIBEDIT_STATIC_LIBRARIES})
    foreach(name ${LIBEDIT_STATIC_LIBRARIES})
      pkg_check_modules(QUORVEL_LIB${name} QUIET lib${name})
      if(QUORVEL_LIB${name}_FOUND)
        list(APPEND names ${QUORVEL_LIB${name}_STATIC_LIBRARIES})
        list(APPEND dirs ${QUORVEL_LIB${name}_STATIC_LIBRARY_DIRS})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
  else()
    find_path(QUORVEL_HISTEDIT_DIR histedit.h)
    find_library(QUORVEL_LIBEDIT_LIBRARY edit)
    if(NOT QUORVEL_HISTEDIT_DIR OR NOT QUORVEL_LIBEDIT_LIBRARY)
      message(STATUS "libedit not found: quorvel is built without line editing")
      return()
    endif()
    set(include_dirs ${QUORVEL_HISTEDIT_DIR})
    set(dynamic ${QUORVEL_LIBEDIT_LIBRARY})
    set(names "")
  endif()

  set(static "")
  if(NOT QUORVEL_STATIC_LIBEDIT)
    set(names "")
  endif()
  foreach(name ${names})
    find_library(QUORVEL_STATIC_${name} NAMES lib${name}.a HINTS ${dirs})
    if(NOT QUORVEL_STATIC_${name})
      set(static "")
      break()
    endif()
    list(APPEND static ${QUORVEL_STATIC_${name}})
  endforeach()
  if(static)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES ${include_dirs})
    set(CMAKE_REQUIRED_LIBRARIES ${static})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
      #include <histedit.h>
      int main() { EditLine* el = el_init("quorvel", stdin, stdout, stderr); el_end(el); return 0; }
    ]] QUORVEL_LIBEDIT_LINKS_STATICALLY)
  endif()

  add_library(quorvel_libedit INTERFACE)
  target_include_directories(quorvel_libedit SYSTEM INTERFACE ${include_dirs})
  if(QUORVEL_LIBEDIT_LINKS_STATICALLY)
    target_link_libraries(quorvel_libedit INTERFACE ${static})
    message(STATUS "libedit: linked statically")
  else()
    target_link_libraries(quorvel_libedit INTERFACE ${dynamic})
    message(STATUS "libedit: linked dynamically")
  endif()
  set(${out} quorvel_libedit PARENT_SCOPE)
endfunction()
