# Debian's build flags (hardening: stack protector, fortified functions,
# read-only relocations, immediate binding), as dpkg-buildflags gives them.
# Left out of sanitizer builds and where dpkg is not installed.
option(KX_DEB_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags" ON)
if(KX_DEB_BUILDFLAGS AND NOT KX_SANITIZE)
  find_program(KX_DPKG_BUILDFLAGS dpkg-buildflags)
  if(KX_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KX_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE kx_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE)
    endforeach()
    # The build type's own -O and -g stay in charge.
    separate_arguments(kx_CXXFLAGS UNIX_COMMAND "${kx_CXXFLAGS}")
    list(FILTER kx_CXXFLAGS EXCLUDE REGEX "^-(O[0-9s]?|g)$")
    list(JOIN kx_CXXFLAGS " " kx_CXXFLAGS)
    # Its map of the source folder is among them; the top-level list maps
    # the build folder and the cache's relative paths after it.
    string(APPEND CMAKE_CXX_FLAGS " ${kx_CPPFLAGS} ${kx_CXXFLAGS}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " ${kx_LDFLAGS}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${kx_LDFLAGS}")
  endif()
endif()
