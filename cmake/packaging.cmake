# What `cmake --install` puts under the prefix (the program, the KML icons
# where the KML documents point, the manual page, the bash completion, the
# README, the documentation and the sample logs) and the Debian package that
# `cpack -G DEB` makes of it.

# The manual page and the completion are made from the help text of the
# program just built, so that they list exactly the options it takes.
set(navdigest_dist_dir ${CMAKE_BINARY_DIR}/dist)
add_custom_command(
    OUTPUT ${navdigest_dist_dir}/navdigest.1 ${navdigest_dist_dir}/navdigest.1.gz ${navdigest_dist_dir}/navdigest.bash
    COMMAND ${CMAKE_COMMAND} -E make_directory ${navdigest_dist_dir}
    COMMAND sh -c "\"$0\" --help | \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" \"$7\""
            $<TARGET_FILE:navdigest> $<TARGET_FILE:usage_docs>
            ${CMAKE_SOURCE_DIR}/dist/navdigest.1.in ${CMAKE_SOURCE_DIR}/dist/navdigest.bash.in
            ${navdigest_dist_dir}/navdigest.1 ${navdigest_dist_dir}/navdigest.bash
            ICON_DIR=${CMAKE_INSTALL_FULL_DATADIR}/navdigest/kml-icons DOC_DIR=${CMAKE_INSTALL_FULL_DOCDIR}
    COMMAND gzip -9nkf ${navdigest_dist_dir}/navdigest.1
    DEPENDS navdigest usage_docs ${CMAKE_SOURCE_DIR}/dist/navdigest.1.in ${CMAKE_SOURCE_DIR}/dist/navdigest.bash.in
    COMMENT "Making the manual page and the bash completion from navdigest --help"
    VERBATIM)
add_custom_target(navdigest_usage_docs ALL
    DEPENDS ${navdigest_dist_dir}/navdigest.1.gz ${navdigest_dist_dir}/navdigest.bash)

install(TARGETS navdigest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/icons/ DESTINATION ${navdigest_icon_dir} FILES_MATCHING PATTERN "*.png")
install(FILES ${navdigest_dist_dir}/navdigest.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${navdigest_dist_dir}/navdigest.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME navdigest)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/examples/README.md ${CMAKE_SOURCE_DIR}/examples/drive.qbp
              ${CMAKE_SOURCE_DIR}/examples/drive.qbp.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The package installs under the prefix the program was configured for, so that
# the KML icons are where its documents point: configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package (and without the sanitizers).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME navdigest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "navdigest developers <navdigest@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts Quill Binary Protocol receiver logs into reports")
set(CPACK_PACKAGE_DESCRIPTION
    "navdigest turns the logs of a GNSS receiver that speaks the Quill Binary Protocol (binary frames or JSON lines) into the reports an engineer reads after a field test: navigation, tracking and inertial CSV, a message log, a KML track, gnuplot scripts, statistics, and on request GPX, GeoJSON, KMZ, JSON statistics, an HTML page and campaign summaries.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnuplot")
include(CPack)
