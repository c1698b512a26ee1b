# nejvetsi_source_date_epoch(out source_dir): the time, in seconds since
# 1970, that every date and time stamp in the packages takes, so that the
# same sources give the same bytes at any time: SOURCE_DATE_EPOCH when it is
# set (the reproducible-builds convention), else the time of the last commit
# of the git checkout at source_dir, else a fixed time (a source tree that is
# no checkout: an exported archive).
#
# Included by the packaging steps that cpack runs (package_files.cmake), so
# it is taken afresh at every packaging: a new commit needs no new configure.
# As a script it prints the time for a source folder:
#     cmake -DSOURCE_DIR=folder -P cmake/source_date_epoch.cmake

# The fixed time: 2026-12-19 00:00:00 UTC, the day of version 0.1.0.
set(NEJVETSI_FALLBACK_SOURCE_DATE_EPOCH 1797638400)

function(nejvetsi_source_date_epoch out source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is no count of seconds: ${epoch}")
    endif()
  else()
    set(epoch ${NEJVETSI_FALLBACK_SOURCE_DATE_EPOCH})
    find_program(NEJVETSI_GIT git)
    if(NEJVETSI_GIT)
      execute_process(
        COMMAND ${NEJVETSI_GIT} -C ${source_dir} log -1 --format=%ct
        OUTPUT_VARIABLE commit_time RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(epoch ${commit_time})
      endif()
    endif()
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  nejvetsi_source_date_epoch(epoch "${SOURCE_DIR}")
  message("${epoch}")
endif()
