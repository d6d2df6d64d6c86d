# `make package`: one Debian package of the game, from what `cmake --install`
# lays out, under /usr. Its version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruxel-ti-bopp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${RUXEL_MAKER}")
set(CPACK_PACKAGE_CONTACT "${RUXEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/RuxelPackageStrip.cmake.in ${PROJECT_BINARY_DIR}/RuxelPackageStrip.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/RuxelPackageStrip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RUXEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RUXEL_HOMEPAGE})
# The libraries come from dpkg-shlibdeps; the font is found through fontconfig
# at run time, and every text of the game was laid out for it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The about window's web address opens through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "puzzle of coloured blocks to clear off a board
Ruxel-Ti-Bopp deals a board of ten columns by twenty rows of blocks in five
colours. A click on a block that touches a block of its own colour removes
the whole connected group; the blocks above fall down and empty columns close
up. The game ends when no block has a neighbour of its own colour; the fewer
blocks are left, the better.
.
Moves can be taken back without limit, a hall of fame keeps the ten best
results, and the game speaks English and German.")

include(CPack)
