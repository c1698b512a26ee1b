# What `cmake --install` puts where, and the packages `cpack` makes from it:
# a .deb of the Linux program, a .zip of the Windows one.
#
# Linux (prefix /usr/local, or /usr in the .deb):
#   bin/nejvetsi, bin/nejvetsi.CSY    the program and, beside it where it
#                                     looks, its language files
#   share/man/man1/nejvetsi.1         the manual page
#   share/doc/nejvetsi/README.md
# Windows: nejvetsi.exe, nejvetsi.CSY and README.md in one folder.
include(GNUInstallDirs)

if(WIN32)
  set(program_destination .)
  set(readme_destination .)
else()
  set(program_destination ${CMAKE_INSTALL_BINDIR})
  set(readme_destination ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/nejvetsi.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(TARGETS nejvetsi RUNTIME DESTINATION ${program_destination})
if(NEJVETSI_LANGUAGE_FILES)
  install(FILES ${NEJVETSI_LANGUAGE_FILES} DESTINATION ${program_destination})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${readme_destination})

set(CPACK_PACKAGE_NAME nejvetsi)
set(CPACK_PACKAGE_VENDOR "nejvetsi")
set(CPACK_PACKAGE_CONTACT "nejvetsi developers <nejvetsi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prompts for two numbers and writes the larger")
set(CPACK_PACKAGE_DESCRIPTION
    "It prompts for two real numbers, reads them, and writes the larger with three decimals, with 80-bit extended arithmetic done in software. Its messages come in Czech where the locale is Czech.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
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
