# Installing and packaging. On Linux: the programs in bin, their manual pages
# compressed in share/man/man1, the documents, the example and the README's
# pictures in share/doc/tileconv, and a Debian package that passes lintian;
# for Windows: a zip of the two programs, the documents as they are and as
# HTML, the README's pictures, the notices and the example.
include(GNUInstallDirs)

set(TILECONV_PICTURES
    docs/example/0001-hero.png docs/example/0001-hero-source.png
    docs/example/0002-slime.fr.png docs/example/0002-slime.fr-source.png
    docs/example/0003-items.png docs/example/0003-items-source.png
    docs/example/0004-tiles.fr.png docs/example/0004-tiles.fr-source.png
    docs/example/0005-sheet.png docs/example/0005-sheet-source.png
    docs/example/backgrounds-source.png docs/example/backgrounds-tileset.png docs/example/backgrounds-map.png
    docs/example/backgrounds-palettes-source.png docs/example/backgrounds-palettes-tileset.png
    docs/example/backgrounds-palettes-map.png
    docs/example/sheets-frames-1d.png docs/example/sheets-frames-2d.png
    docs/example/sheets-level-source.png docs/example/sheets-level-metatiles.png docs/example/sheets-level-map.png
    docs/example/sheets-screen-map.png)
set(TILECONV_EXAMPLE examples/sheet.bmp examples/format.txt examples/sprites-v2.txt examples/backgrounds-v2.txt
    examples/palettes.png examples/sheets-v2.txt examples/level.bmp)
set(TILECONV_MAINTAINER "The tileconv developers <tileconv@localhost>")

foreach(page tileconv tileview)
  configure_file(docs/man/${page}.1.in man/${page}.1 @ONLY)
endforeach()

if(WIN32)
  # The HTML documents are made on the machine that builds the zip.
  find_program(TILECONV_MANDOC mandoc REQUIRED)
  find_program(TILECONV_CMARK cmark-gfm REQUIRED)
  set(html_documents)
  foreach(page tileconv tileview)
    set(html ${CMAKE_CURRENT_BINARY_DIR}/html/${page}.1.html)
    add_custom_command(OUTPUT ${html}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/html
                       COMMAND ${TILECONV_MANDOC} -T html -O man=%N.%S.html ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1
                               > ${html}
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1
                       COMMENT "Manual page ${page}(1) as HTML")
    list(APPEND html_documents ${html})
  endforeach()
  set(readme_html ${CMAKE_CURRENT_BINARY_DIR}/html/README.html)
  add_custom_command(OUTPUT ${readme_html}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/html
                     COMMAND ${CMAKE_COMMAND} -DCMARK=${TILECONV_CMARK} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
                             -DOUTPUT=${readme_html} -DTITLE=tileconv -P ${PROJECT_SOURCE_DIR}/cmake/readme-html.cmake
                     DEPENDS README.md cmake/readme-html.cmake
                     COMMENT "README as HTML")
  list(APPEND html_documents ${readme_html})
  add_custom_target(html_documents ALL DEPENDS ${html_documents})

  install(TARGETS tileconv tileview RUNTIME DESTINATION .)
  install(FILES README.md CHANGES.md LICENSE docs/THIRD-PARTY-NOTICES.txt ${html_documents} DESTINATION .)
  install(FILES ${TILECONV_PICTURES} DESTINATION docs/example)
  install(FILES ${TILECONV_EXAMPLE} DESTINATION example)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tileconv-${PROJECT_VERSION}-win32")
else()
  find_program(TILECONV_GZIP gzip REQUIRED)
  set(debian ${CMAKE_CURRENT_BINARY_DIR}/debian)
  # Manual pages and the changelog compressed as Debian wants them: the
  # most, and without a name or time stamp, so that builds are reproducible.
  set(compressed)
  foreach(page tileconv tileview)
    add_custom_command(OUTPUT ${debian}/${page}.1.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${debian}
                       COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 ${debian}/${page}.1
                       COMMAND ${TILECONV_GZIP} -9nf ${debian}/${page}.1
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1
                       VERBATIM)
    list(APPEND compressed ${debian}/${page}.1.gz)
    install(FILES ${debian}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_command(OUTPUT ${debian}/changelog.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${debian}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGES.md -DOUTPUT=${debian}/changelog
                             -DPACKAGE=tileconv -DMAINTAINER=${TILECONV_MAINTAINER}
                             -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
                     COMMAND ${TILECONV_GZIP} -9nf ${debian}/changelog
                     DEPENDS CHANGES.md cmake/debian-changelog.cmake
                     COMMENT "Debian changelog from CHANGES.md"
                     VERBATIM)
  list(APPEND compressed ${debian}/changelog.gz)
  add_custom_target(debian_documents ALL DEPENDS ${compressed})

  # The machine-readable copyright file: the project's licence, from LICENSE.
  file(READ LICENSE licence)
  string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" licence_text "${licence}")
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
  set(copyright_holder "${CMAKE_MATCH_1}")
  string(STRIP "${licence_text}" licence_text)
  string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
  string(REPLACE "\n" "\n " licence_text "${licence_text}")
  file(WRITE ${debian}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: tileconv\n"
       "Comment: The package links Debian's own libspng, zlib, giflib and liblz4,\n"
       " whose licences their packages carry.\n\n"
       "Files: *\n"
       "Copyright: ${copyright_holder}\n"
       "License: Expat\n"
       " ${licence_text}\n")

  install(TARGETS tileconv tileview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md CHANGES.md docs/THIRD-PARTY-NOTICES.txt ${debian}/copyright ${debian}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TILECONV_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/example)
  install(FILES ${TILECONV_EXAMPLE} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tileconv)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TILECONV_MAINTAINER}")
  # The summary comes first, from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "tileconv reads a job list of records, each a region of a picture (BMP,\n"
      "PNG or GIF, indexed or true colour), and turns each region into 8x8\n"
      "tiles at 4 bits per pixel with a palette of 16 colours of 12 bits, for\n"
      "tile-based hardware: written as C arrays to a listing, optionally with a\n"
      "header, or as binary FR files. It fits make, Ninja and CMake builds\n"
      "with --strict and --depfile, and speaks Japanese or English.\n"
      "tileview draws the results back into pictures and onto a page.")
endif()
# The CMake package: find_package(tileconv) and tileconv_add_job_list(),
# where find_package looks under the prefix (share/cmake/tileconv, or
# cmake/ beside tileconv.exe in the zip), finding the program from there.
include(CMakePackageConfigHelpers)
if(WIN32)
  set(TILECONV_INSTALL_BINDIR .)
  set(TILECONV_INSTALL_CMAKEDIR cmake)
else()
  set(TILECONV_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(TILECONV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_DATADIR}/cmake/tileconv)
endif()
configure_package_config_file(cmake/tileconvConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/cmake/tileconvConfig.cmake
                              INSTALL_DESTINATION ${TILECONV_INSTALL_CMAKEDIR}
                              PATH_VARS TILECONV_INSTALL_BINDIR)
# A program, not a library: any architecture may use it.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cmake/tileconvConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cmake/tileconvConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/cmake/tileconvConfigVersion.cmake
        DESTINATION ${TILECONV_INSTALL_CMAKEDIR})

set(CPACK_PACKAGE_NAME tileconv)
set(CPACK_PACKAGE_VENDOR "The tileconv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts regions of pictures into 4-bit tiles and a 12-bit palette")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
include(CPack)
