# The release of the win32 configuration: the exe's link time, the archive CPack makes of the
# exe and its documents, and the target QuorvaleRelease that writes both into dist/.

# Every time in an output is the sources' time: SOURCE_DATE_EPOCH when the caller sets it,
# otherwise the commit's. Read at each configure, which make runs before every build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QuorvaleSourceDate "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT QuorvaleSourceDate MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${QuorvaleSourceDate}', not a whole number of seconds since 1970.")
  endif()
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE QuorvaleSourceDate OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT QuorvaleSourceDate MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The release takes its times from the commit (git log -1 --format=%ct), and this "
                        "tree has no git history to read it from. Set SOURCE_DATE_EPOCH to the sources' time "
                        "in seconds since 1970, e.g. SOURCE_DATE_EPOCH=1797638400 make (2026-12-19 00:00 UTC).")
  endif()
endif()
# A new commit reconfigures the tree even when the build is started without make.
execute_process(COMMAND git rev-parse --absolute-git-dir WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE GitDir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(EXISTS "${GitDir}/logs/HEAD")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${GitDir}/logs/HEAD")
endif()

# Debian 12's mingw ld stamps the PE header with SOURCE_DATE_EPOCH from its environment, and
# with the clock without it. The launcher is on the link line, so a new value relinks.
set_target_properties(Quorvale PROPERTIES
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${QuorvaleSourceDate}")

# The archive: Quorvale-<version>-win32.zip, its entries under a folder of the same name, so
# that unpacking it where other files are gives one folder, which names the version.
configure_file(${CMAKE_SOURCE_DIR}/resources/README.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY)
# One component per entry: CPack writes the components in the order of their names, and the
# files of one component in the order of the file system's directory listing. The entries'
# modes are install's own (0755 for the exe, 0644 for the rest), whatever the umask.
install(TARGETS Quorvale RUNTIME DESTINATION . COMPONENT 1-Program)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION . COMPONENT 2-Readme)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT 3-License)
install(FILES ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION . COMPONENT 4-Changelog)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# cpack installs without building the whole tree first; QuorvaleRelease builds the exe.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME Quorvale-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
include(CPack)

# The entries carry their files' owner and group, which CMake 3.25 has no setting for: a
# builder other than root runs cpack as root of a user namespace of its own, where its files
# are root's, so that every release holds 0 and 0.
set(QuorvaleAsRoot "")
execute_process(COMMAND id -u OUTPUT_VARIABLE Uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT Uid STREQUAL "0")
  execute_process(COMMAND unshare --map-root-user true RESULT_VARIABLE NoNamespace OUTPUT_QUIET ERROR_QUIET)
  if(NoNamespace)
    message(WARNING "unshare --map-root-user fails here, so the archive's entries carry user ${Uid}, "
                    "not 0: its bytes differ from a release built as root.")
  else()
    set(QuorvaleAsRoot unshare --map-root-user)
  endif()
endif()

# The archive, then the checksums of what dist/ hands out. cpack gives every entry's modified,
# accessed and changed times the SOURCE_DATE_EPOCH of its environment; the entries' DOS times
# are written in local time, so cpack runs in UTC.
set(QuorvaleReleaseFiles Quorvale.exe Quorvale-${PROJECT_VERSION}-win32.zip)
add_custom_target(QuorvaleRelease
  COMMAND ${QuorvaleAsRoot} ${CMAKE_COMMAND} -E env TZ=UTC SOURCE_DATE_EPOCH=${QuorvaleSourceDate}
    ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
  COMMAND ${CMAKE_COMMAND} -DDist=${CMAKE_SOURCE_DIR}/dist "-DFiles=${QuorvaleReleaseFiles}" -P ${CMAKE_SOURCE_DIR}/cmake/WriteChecksums.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM)
add_dependencies(QuorvaleRelease Quorvale)
