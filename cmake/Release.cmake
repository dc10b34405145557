# The release of the win32 configuration: the exe's link time, the archive CPack makes of the
# exe and its documents, and the target QuorvaleRelease that writes both into dist/.

# Every time in an output is the sources' time: SOURCE_DATE_EPOCH when the caller sets it; in
# a source archive made by git archive, the commit's time that git wrote into
# cmake/ArchiveTime.cmake (export-subst in .gitattributes); otherwise the commit's, from git log.
# Read at each configure, which make runs before every build.
include(${PROJECT_SOURCE_DIR}/cmake/ArchiveTime.cmake)
set(QuorvaleSourceDateUnknown "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QuorvaleSourceDate "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT QuorvaleSourceDate MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${QuorvaleSourceDate}', not a whole number of seconds since 1970.")
  endif()
elseif(QuorvaleArchiveTime MATCHES "^[0-9]+$")
  set(QuorvaleSourceDate ${QuorvaleArchiveTime})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE GitResult OUTPUT_VARIABLE QuorvaleSourceDate ERROR_VARIABLE GitSaid
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT QuorvaleSourceDate MATCHES "^[0-9]+$")
    if(GitSaid STREQUAL "")
      set(GitSaid "(nothing; it ended with: ${GitResult})")
    endif()
    string(REPLACE "\n" "\n    " GitSaid "${GitSaid}")
    string(CONCAT WaysOut "set SOURCE_DATE_EPOCH to the commit's time in seconds since 1970 (and QUORVALE_COMMIT "
                          "to its hash, for README.txt to name it), e.g.\n"
                          "    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct COMMIT) QUORVALE_COMMIT=$(git rev-parse COMMIT) make dist")
    if(GitSaid MATCHES "safe\\.directory|dubious ownership")
      # Git reads no repository that another user owns unless told that it is safe.
      string(CONCAT WaysOut "tell git that this checkout, which another user owns, is safe:\n"
                            "    git config --global --add safe.directory ${PROJECT_SOURCE_DIR}\n"
                            "or ${WaysOut}")
    endif()
    string(CONCAT QuorvaleSourceDateUnknown
      "The sources' time is unknown: git log -1 --format=%ct in ${PROJECT_SOURCE_DIR} said\n"
      "    ${GitSaid}\n"
      "The exe is built all the same, with the time 0 (1970-01-01 00:00 UTC), so that the same "
      "sources still give the same bytes; the release (make dist) refuses to make an archive "
      "without the real time. To give it, ${WaysOut}\n")
    set(QuorvaleSourceDate 0)
  endif()
endif()
# Said once, when the tree first finds the time unknown (or unknown for another reason), not
# again at each of the configures that every make runs; the release says it each time.
string(SHA256 Said "${QuorvaleSourceDateUnknown}")
if(NOT Said STREQUAL "$CACHE{QuorvaleSourceDateSaid}")
  if(NOT QuorvaleSourceDateUnknown STREQUAL "")
    message(WARNING "${QuorvaleSourceDateUnknown}")
  endif()
  set(QuorvaleSourceDateSaid "${Said}" CACHE INTERNAL "The digest of what configuring last said of the sources' time")
endif()
# The commit that README.txt names: QUORVALE_COMMIT when the caller sets it; in a source archive
# made by git archive, the hash that git wrote into cmake/ArchiveTime.cmake; otherwise git's
# HEAD, when the checkout's top is this source tree, marked "-dirty" when a tracked file differs
# from it; "unknown" without any of them (a copy of the files without their history), so that the
# same sources still give the same README.txt.
if(DEFINED ENV{QUORVALE_COMMIT})
  string(TOLOWER "$ENV{QUORVALE_COMMIT}" QuorvaleCommit)
  string(LENGTH "${QuorvaleCommit}" Length)
  if(NOT QuorvaleCommit MATCHES "^[0-9a-f]+$" OR NOT Length EQUAL 40)
    message(FATAL_ERROR "QUORVALE_COMMIT is '$ENV{QUORVALE_COMMIT}', not a commit's hash of 40 hexadecimal digits "
                        "(git rev-parse COMMIT gives it).")
  endif()
elseif(QuorvaleArchiveCommit MATCHES "^[0-9a-f]+$")
  set(QuorvaleCommit ${QuorvaleArchiveCommit})
else()
  set(QuorvaleCommit unknown)
  execute_process(COMMAND git rev-parse --show-toplevel HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE GitFailed OUTPUT_VARIABLE GitSaid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT GitFailed)
    string(REPLACE "\n" ";" GitSaid "${GitSaid}")
    list(GET GitSaid 0 TopLevel)
    list(GET GitSaid -1 Head)
    file(REAL_PATH "${TopLevel}" TopLevel)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" SourceDir)
    if(TopLevel STREQUAL SourceDir AND Head MATCHES "^[0-9a-f]+$")
      set(QuorvaleCommit ${Head})
      # Untracked files are not the sources' (the build trees are ignored anyway). No optional
      # locks: status writes no index, and so runs in a read-only checkout and beside other builds.
      execute_process(COMMAND git --no-optional-locks status --porcelain --untracked-files=no
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE GitFailed OUTPUT_VARIABLE Changes ERROR_QUIET)
      if(GitFailed OR NOT Changes STREQUAL "")
        set(QuorvaleCommit ${Head}-dirty)
      endif()
    endif()
  endif()
endif()

# A new commit reconfigures the tree even when the build is started without make.
execute_process(COMMAND git rev-parse --absolute-git-dir WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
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
# Its README.txt is the frame resources/README.txt around the parts of README.md for users, as
# plain text (cmake/ReadmeText.py), so that the two say the same, naming the version and the
# commit; written at each configure.
set(QuorvaleReadmeSources ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/README.txt
                          ${PROJECT_SOURCE_DIR}/cmake/ReadmeText.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QuorvaleReadmeSources})
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/ReadmeText.py ${PROJECT_SOURCE_DIR}/README.md
                        ${PROJECT_SOURCE_DIR}/resources/README.txt ${PROJECT_VERSION} ${QuorvaleCommit}
                        ${PROJECT_BINARY_DIR}/README.txt
                RESULT_VARIABLE ReadmeFailed)
if(ReadmeFailed)
  message(FATAL_ERROR "Could not write README.txt from README.md (cmake/ReadmeText.py)")
endif()
# LICENSE and CHANGELOG.md go in as LICENSE.txt and CHANGELOG.txt, with CR LF line ends: a
# name that Windows opens with Notepad, and lines that every Notepad breaks.
foreach(Document LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.txt)
  string(REPLACE ":" ";" Document "${Document}")
  list(GET Document 0 From)
  list(GET Document 1 To)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${From})
  file(READ ${PROJECT_SOURCE_DIR}/${From} Text)
  string(REPLACE "\r\n" "\n" Text "${Text}")
  string(REPLACE "\n" "\r\n" Text "${Text}")
  file(WRITE ${PROJECT_BINARY_DIR}/${To} "${Text}")
endforeach()
# One component per entry: CPack writes the components in the order of their names, and the
# files of one component in the order of the file system's directory listing. The entries'
# modes are install's own (0755 for the exe, 0644 for the rest), whatever the umask.
install(TARGETS Quorvale RUNTIME DESTINATION . COMPONENT 1-Program)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT 2-Readme)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT 3-License)
install(FILES ${PROJECT_BINARY_DIR}/CHANGELOG.txt DESTINATION . COMPONENT 4-Changelog)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# cpack installs without building the whole tree first; QuorvaleRelease builds the exe.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME Quorvale-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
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
# Without the sources' time the release is refused, before the archive and its checksums are made.
set(QuorvaleRefusal "")
if(NOT QuorvaleSourceDateUnknown STREQUAL "")
  file(WRITE ${PROJECT_BINARY_DIR}/SourceDateUnknown.txt
       "make dist: no release without the sources' time.\n${QuorvaleSourceDateUnknown}")
  set(QuorvaleRefusal COMMAND ${CMAKE_COMMAND} -E cat ${PROJECT_BINARY_DIR}/SourceDateUnknown.txt
                      COMMAND ${CMAKE_COMMAND} -E false)
endif()
# The entries' owner and group are 0 and 0 only when cpack runs as root, in the user namespace
# of QuorvaleAsRoot for a builder other than root.
add_custom_target(QuorvaleRelease
  ${QuorvaleRefusal}
  COMMAND ${QuorvaleAsRoot} ${CMAKE_COMMAND} -E env TZ=UTC SOURCE_DATE_EPOCH=${QuorvaleSourceDate}
    ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
  COMMAND ${CMAKE_COMMAND} -DDist=${PROJECT_SOURCE_DIR}/dist "-DFiles=${QuorvaleReleaseFiles}" -P ${PROJECT_SOURCE_DIR}/cmake/WriteChecksums.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  VERBATIM)
add_dependencies(QuorvaleRelease Quorvale)
