# Where `cmake --install` puts things, relative to the prefix so that
# `cmake --install --prefix` and DESTDIR move the whole tree.
#
# Debian keeps games in /usr/games (Policy 11.11) and its /etc/profile has that
# folder, and /usr/local/games, on every user's PATH; lintian refuses a package
# of section games with nothing there. A packager whose distribution keeps games
# with the other programs sets -DRUXEL_INSTALL_GAMESDIR=bin.
set(CMAKE_INSTALL_DOCDIR share/doc/ruxel-ti-bopp CACHE PATH "Documentation (copyright, changelog)")
include(GNUInstallDirs)
# A value given on the command line without a type (-DRUXEL_INSTALL_GAMESDIR=bin)
# would be made absolute against the working directory by a PATH declaration;
# like GNUInstallDirs, give such an entry its type first so that it stays
# relative to the prefix.
get_property(gamesdir_type CACHE RUXEL_INSTALL_GAMESDIR PROPERTY TYPE)
if(gamesdir_type STREQUAL "UNINITIALIZED")
  set_property(CACHE RUXEL_INSTALL_GAMESDIR PROPERTY TYPE PATH)
endif()
set(RUXEL_INSTALL_GAMESDIR games CACHE PATH "The game's executable, relative to the prefix")

# A build tree made under a umask of 002 would otherwise hand its group-writable
# folders on to the installed tree and the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
