# The installed layout (GNUInstallDirs below the prefix):
#   bin/                      moravel3d, moravel3d-cli, armsim
#   lib/<triplet>/moravel3d/  the run-time modules (kelmcomm, calibration modules)
#   share/moravel3d/          the manual MrvHelp.pdf
#   share/applications/, share/icons/hicolor/, share/mime/packages/, share/man/man1/,
#   share/doc/moravel3d/
# The program finds its modules and manual relative to its own folder, so the
# folders below are passed to it relative to bin/.
include(GNUInstallDirs)

# The modules are private to the program: on a multiarch system (Debian) they
# go where private libraries go there, lib/<triplet>/moravel3d.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(MORAVEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/moravel3d)
else()
  set(MORAVEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/moravel3d)
endif()
set(MORAVEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/moravel3d)
set(MORAVEL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/moravel3d)

# Relative to the prefix on both sides, so the relation holds for any prefix
# (the package installs below /usr, cmake --install below /usr/local).
file(RELATIVE_PATH MORAVEL_MODULEDIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${MORAVEL_INSTALL_MODULEDIR})
file(RELATIVE_PATH MORAVEL_DATADIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${MORAVEL_INSTALL_DATADIR})

# Folders made on the way are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The icon's bitmap sizes (hicolor), rendered from its SVG at build time.
set(MORAVEL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(MORAVEL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
