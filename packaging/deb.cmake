# The Debian package built by `make deb` (CPack's DEB generator): the two
# programs in /usr/games, their man pages, and the copyright file and
# changelog in /usr/share/doc/vantroc. Its dependencies come from the
# binaries (dpkg-shlibdeps); the binaries are stripped.

# Debian's hardening that lintian looks for: checked string and memory
# functions, and every symbol bound at start-up (read-only after it).
target_compile_definitions(vantroc_core PUBLIC _FORTIFY_SOURCE=2)
target_link_options(vantroc PRIVATE LINKER:-z,now)
target_link_options(vantroc-tool PRIVATE LINKER:-z,now)

# The changelog's newest entry names the version the package carries.
set(VANTROC_DEB_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${VANTROC_DEB_CHANGELOG} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vantroc \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry must be for version ${PROJECT_VERSION}, "
                      "not \"${changelog_head}\"")
endif()

# A package made by its own authors is a native one: its changelog is changelog.gz.
set(changelog_gz ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTROC_DEB_CHANGELOG} ${CMAKE_BINARY_DIR}/package/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${VANTROC_DEB_CHANGELOG}
  COMMENT "Compressing the changelog")
add_custom_target(deb_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantroc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine that plays through the UCI protocol")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantroc is a chess engine for chess GUIs and tournament managers, which\n"
    "start it as a child process and talk to it in the Universal Chess\n"
    "Interface (UCI) protocol on standard input and output. It searches with\n"
    "iterative deepening alpha-beta over rotated bitboards, and the same\n"
    "position, limits and options always give the same search.\n"
    "\n"
    "The package also carries vantroc-tool, which counts move paths (perft),\n"
    "prints the static evaluation of a position and runs a fixed search bench.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantroc developers <vantroc@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
