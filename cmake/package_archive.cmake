# Run by cpack on the packages it has made (CPACK_POST_BUILD_SCRIPTS), so
# that they are the same bytes by whomever they are made:
# - a .deb is an ar archive whose three members cpack writes as files first,
#   so their modes follow the packer's umask: each gets rw-r--r--, as
#   dpkg-deb gives them;
# - a .zip records the owner of each file, the user who packed it: each gets
#   owner and group 0, as in the .deb (tools/zip_owner_to_root.py).

# The mode of each member of the ar archive at path, in its header: 60
# bytes of ASCII after the 8 of "!<arch>\n", the mode at 40 in 8, the size
# at 48 in 10; a member's data is padded to an even length.
function(nejvetsi_fix_ar_modes path)
  file(SIZE ${path} archive_size)
  set(wanted "100644  ")
  set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/ar_member_mode)
  file(WRITE ${mode_file} "${wanted}")
  set(offset 8)
  while(offset LESS archive_size)
    file(READ ${path} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${path}: no ar member header at ${offset}")
    endif()
    if(NOT mode STREQUAL wanted)
      math(EXPR at "${offset} + 40")
      execute_process(
        COMMAND dd of=${path} bs=1 seek=${at} count=8 conv=notrunc status=none
        INPUT_FILE ${mode_file} RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${path}: the mode at ${at} could not be set")
      endif()
    endif()
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
  file(REMOVE ${mode_file})
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    nejvetsi_fix_ar_modes(${package})
  elseif(package MATCHES "\\.zip$")
    execute_process(
      COMMAND ${CPACK_NEJVETSI_PYTHON}
              ${CPACK_NEJVETSI_SOURCE_DIR}/tools/zip_owner_to_root.py ${package}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "zip_owner_to_root.py ${package} failed")
    endif()
  endif()
endforeach()
