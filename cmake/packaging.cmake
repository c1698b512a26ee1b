# What `cmake --install` puts where, and the packages `cpack` makes from it:
# a .deb of the Linux program, a .zip of the Windows one.
#
# Linux (prefix /usr/local, or /usr in the .deb):
#   bin/nejvetsi                      the program
#   share/nejvetsi/nejvetsi.CSY       its language files, where the program
#                                     looks after its own folder
#                                     (../share/nejvetsi/ from it)
#   share/man/man1/nejvetsi.1         the manual page (compressed in the .deb)
#   share/doc/nejvetsi/README.md      (and in the .deb its copyright file and
#                                     changelog, package_files.cmake)
# Windows: nejvetsi.exe, nejvetsi.CSY and README.md in one folder, where the
# program looks for its language files.
include(GNUInstallDirs)

# Folders made by the install are rwxr-xr-x whatever the umask, in the
# packages too, so that they are the same bytes for everyone.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

if(WIN32)
  set(program_destination .)
  set(language_destination .)
  set(readme_destination .)
else()
  set(program_destination ${CMAKE_INSTALL_BINDIR})
  set(language_destination ${CMAKE_INSTALL_DATADIR}/nejvetsi)
  set(readme_destination ${CMAKE_INSTALL_DOCDIR})
  if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR
     NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
    message(WARNING "The installed program looks for its language files in "
            "../share/nejvetsi/ from its own folder, which "
            "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and "
            "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} do not give: "
            "its messages stay English")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/doc/nejvetsi.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# An install run as root (sudo cmake --install) leaves its list of the files
# it installed, owned by root, in the build folder, where the next install
# or package made by the folder's owner could not write the list again.
# Every install writes the list afresh at its end, and the folder is the
# owner's, so the old one goes first.
install(CODE "file(REMOVE \"${CMAKE_BINARY_DIR}/install_manifest.txt\")")
install(TARGETS nejvetsi RUNTIME DESTINATION ${program_destination})
if(NEJVETSI_LANGUAGE_FILES)
  install(FILES ${NEJVETSI_LANGUAGE_FILES} DESTINATION ${language_destination})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${readme_destination})

# Who answers for the .deb, in its Maintainer field and changelog: whoever
# builds a package to hand on sets their own.
set(NEJVETSI_PACKAGE_MAINTAINER "nejvetsi developers <nejvetsi@example.org>"
    CACHE STRING "The packages' maintainer: a name and an address")

set(CPACK_PACKAGE_NAME nejvetsi)
set(CPACK_PACKAGE_VENDOR "nejvetsi")
set(CPACK_PACKAGE_CONTACT "${NEJVETSI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "nejvetsi prompts for two real numbers, reads them, and writes the larger
with three decimals, with 80-bit extended arithmetic done in software.
Its messages come in Czech where the locale is Czech.")
# The Linux program is linked with its symbols, which the package leaves
# out; the Windows programs are linked without them already, and strip
# would give them a new time stamp.
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
# Run by cpack on the files staged for a package, before and after packing.
set(CPACK_NEJVETSI_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_archive.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(CPACK_NEJVETSI_PYTHON ${Python3_EXECUTABLE})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # nejvetsi_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The program is linked statically: it needs no other package. A build
  # linked dynamically (the sanitizer presets) is not one to package.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  # A cross build's package is for its target, not for the machine that
  # builds it (whose architecture cpack would take): each Linux toolchain
  # file names its Debian architecture, which the processor alone does not
  # tell (armel and armhf are both arm).
  if(CMAKE_CROSSCOMPILING)
    if(NOT NEJVETSI_DEBIAN_ARCHITECTURE)
      message(FATAL_ERROR "The toolchain file names no Debian architecture "
                          "(NEJVETSI_DEBIAN_ARCHITECTURE)")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NEJVETSI_DEBIAN_ARCHITECTURE})
  endif()
endif()
include(CPack)
