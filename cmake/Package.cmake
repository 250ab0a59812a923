# What `cmake --install` lays out (see InstallLayout.cmake) and the Debian
# package made from it (`cpack -G DEB` in the build folder).

install(TARGETS moravel3d moravel3d-cli armsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every run-time module of the communications and calibration folders.
foreach(dir comm calib)
  if(dir IN_LIST MORAVEL_SKIP)
    continue()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      install(TARGETS ${target} LIBRARY DESTINATION ${MORAVEL_INSTALL_MODULEDIR})
    endif()
  endforeach()
endforeach()

# Desktop integration: the menu entry, the icon, the type of measurement files.
set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop_dir}/moravel3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/moravel3d-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME moravel3d.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/program_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME moravel3d.svg)
foreach(size ${MORAVEL_ICON_SIZES})
  install(FILES ${MORAVEL_ICON_DIR}/${size}x${size}/moravel3d.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the package's documents, compressed as Debian wants them.
set(gz_dir ${CMAKE_BINARY_DIR}/gz)
set(gz_outputs)
macro(moravel_gzip source output)
  add_custom_command(OUTPUT ${gz_dir}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
    COMMAND gzip -9nc ${source} > ${gz_dir}/${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND gz_outputs ${gz_dir}/${output})
endmacro()
foreach(page moravel3d moravel3d-cli armsim)
  moravel_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${page}.1.gz)
  install(FILES ${gz_dir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
moravel_gzip(${PROJECT_SOURCE_DIR}/docs/package/changelog changelog.gz)
add_custom_target(package_files ALL DEPENDS ${gz_outputs})
install(FILES ${gz_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/docs/package/copyright
        ${PROJECT_SOURCE_DIR}/docs/package/README.Debian
        DESTINATION ${MORAVEL_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moravel3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(MORAVEL_PACKAGE_MAINTAINER "Moravel 3D developers <moravel3d@example.org>"
    CACHE STRING "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT ${MORAVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MORAVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measuring program for portable measuring arms")
# The synopsis is the summary above; CPack indents these lines and turns the
# empty ones into paragraph breaks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Moravel 3D is the desktop measuring program of a portable articulated-arm
coordinate measuring machine: a live probe readout, points and streams
recorded into measurement files (.vrn), part alignments, circles, spheres
and distances, probe tip calibration, arm certification, translation to
column formats, DXF, IGES and ACL, and diagnostics.

The package also holds moravel3d-cli, for batch work on measurement files,
and armsim, an emulator of the arm's controller on a pseudo-terminal.

The arm is reached over a serial port: users must be in the dialout group
(see /usr/share/doc/moravel3d/README.Debian).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /out/ /\\.git/)
include(CPack)
