# What `cmake --install` puts where, and the Debian package made of it
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS vemo vemo-inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped programs (cpack) also lose the compiler's notes, as Debian's own
# packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program vemo vemo-inspect)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Manual pages compressed, as Debian keeps them.
set(VEMO_MAN_PAGES vemo vemo-inspect)
foreach(page ${VEMO_MAN_PAGES})
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  list(APPEND VEMO_PACKED_PAGES ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${VEMO_PACKED_PAGES})
install(FILES ${VEMO_PACKED_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The release history names this version first.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
if(NOT changelog_top MATCHES "^vemo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}: ${changelog_top}")
endif()

# The licence as a machine-readable copyright file and the release history
# as a compressed changelog, where Debian looks for them.
set(VEMO_PACKED_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${VEMO_PACKED_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${VEMO_PACKED_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${VEMO_PACKED_CHANGELOG})
install(FILES packaging/copyright ${VEMO_PACKED_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/board-preview.png docs/inspecting.md docs/performance.md docs/robustness.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES examples/board.png examples/Vemo.cfg examples/board.expected.nc
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES examples/options/Vemo.cfg examples/options/VemoOptions.cfg examples/options/board.expected.nc
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/options)

set(VEMO_MAINTAINER "vemo developers <vemo@example.org>" CACHE STRING "The maintainer line of the Debian package")
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VEMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts circuit-board artwork into laser engraving programs")
# CPack puts the summary in front as the first line and indents every line
# of the long description itself; an empty line becomes a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "vemo turns the copper artwork of a printed-circuit board, drawn or
exported as a raster image, into a G-code program in which a laser head
sweeps the picture row by row, with overscan at both ends, beam-width
compensation along X and Y, and the laser switched on over every run of
lit pixels. Options shorten the job (trimmed and two-way sweeps, blank
spans crossed rapidly) and mirror, invert or repeat it.

vemo-inspect reads such a program, tells what it burns and for how long,
draws a preview, writes a framing program and checks the program against
its artwork.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are found from what the programs link (libpng16-16,
# libisal2, the C++ runtime), and the image library, which they open when a
# picture needs it, is named as its own package names it for the programs
# that link it; libtiff6, which they open with it, follows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libfreeimage3)
file(GLOB image_library_shlibs /var/lib/dpkg/info/libfreeimage3*.shlibs)
if(image_library_shlibs)
  list(GET image_library_shlibs 0 image_library_shlibs)
  file(STRINGS ${image_library_shlibs} image_library_line REGEX "^libfreeimage 3 ")
  if(image_library_line)
    string(REGEX REPLACE "^libfreeimage 3 " "" CPACK_DEBIAN_PACKAGE_DEPENDS "${image_library_line}")
  endif()
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libtiff6 (>= 4.5.0)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR DEB)
include(CPack)
