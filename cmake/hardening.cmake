# The distribution's hardening flags, as dpkg-buildflags gives them with
# every hardening feature on: fortified calls, stack protector, read-only
# relocations bound at start. Position-independent programs are the
# compiler's default. Left out of sanitized builds, whose run-time checks
# stand in for them and do not mix with fortified calls, and of unoptimised
# ones, where calls cannot be fortified.
option(VEMO_HARDENING "Build with the hardening flags of dpkg-buildflags (hardening=+all)" ON)
if(NOT VEMO_HARDENING OR VEMO_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: built without the distribution's hardening flags")
  return()
endif()

function(vemo_build_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # The machine program's last digits depend on every floating-point
  # operation being done as written: no flag that reorders or contracts them
  # (the value-changing math flags, the fastest optimisation level, any
  # contraction; written as patterns so that no such flag is spelt out here).
  if(flags MATCHES "-ff[a]st-math|-O[f]ast|-ffp-contract=(f[a]st|on)|-funsafe-math|-fassociative-math|-freciprocal-math")
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} gives a flag that changes floating-point results: ${flags}")
  endif()
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

vemo_build_flags(CPPFLAGS hardening_cppflags)
vemo_build_flags(CXXFLAGS hardening_cxxflags)
vemo_build_flags(LDFLAGS hardening_ldflags)
# In front of the build type's own flags, so that its optimisation level holds.
string(PREPEND CMAKE_CXX_FLAGS "${hardening_cppflags} ${hardening_cxxflags} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${hardening_ldflags} ")
string(PREPEND CMAKE_SHARED_LINKER_FLAGS "${hardening_ldflags} ")
message(STATUS "Hardening flags: ${hardening_cppflags} ${hardening_cxxflags} | ${hardening_ldflags}")
