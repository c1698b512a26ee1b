# Run by cpack on the files it has staged for a package, before it packs
# them (CPACK_PRE_BUILD_SCRIPTS), so that the package is the same bytes
# whenever, wherever and by whomever it is made:
# - cpack stamps every file of its archives with SOURCE_DATE_EPOCH, set here
#   when it is not set already (source_date_epoch.cmake), and the changelog
#   takes its date from it;
# - a zip's times are local times: those of UTC, in whatever time zone it is
#   packed.
# In the .deb it adds what Debian's conventions ask of a package beyond what
# `cmake --install` puts in place: the manual page compressed, the copyright
# file, the changelog, and lintian's override for the static program, each
# with its reason (cmake/debian/).
include(${CPACK_NEJVETSI_SOURCE_DIR}/cmake/source_date_epoch.cmake)
nejvetsi_source_date_epoch(epoch ${CPACK_NEJVETSI_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} UTC0)

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
set(debian ${CPACK_NEJVETSI_SOURCE_DIR}/cmake/debian)
set(file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# gzip -9n: the best compression, and no name or time in the header.
function(compress path)
  execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${path} failed")
  endif()
endfunction()

file(GLOB manual_pages ${usr}/share/man/man*/*)
foreach(page IN LISTS manual_pages)
  compress(${page})
endforeach()

file(COPY ${debian}/copyright DESTINATION ${doc}
     FILE_PERMISSIONS ${file_permissions})

# A package whose version has no Debian revision is a native one: its
# changelog is changelog.gz, in the format of debian/changelog.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Version ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
file(CHMOD ${doc}/changelog FILE_PERMISSIONS ${file_permissions})
compress(${doc}/changelog)

set(overrides ${usr}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(CHMOD ${usr}/share/lintian ${overrides} DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(COPY_FILE ${debian}/lintian-overrides ${overrides}/${CPACK_PACKAGE_NAME})
file(CHMOD ${overrides}/${CPACK_PACKAGE_NAME} FILE_PERMISSIONS ${file_permissions})
