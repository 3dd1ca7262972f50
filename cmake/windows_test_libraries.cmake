# The libraries the tests use, for the Windows test build cross-compiled on
# Debian. Nothing is downloaded:
#
# GoogleTest is compiled from Debian's source package (googletest, in
# /usr/src/googletest) with the same mingw-w64 toolchain as the tool: the
# host's libgtest cannot link into a Windows program.
#
# nlohmann_json comes from cmake/nlohmann_json.cmake, as for the viewer.
set(QUORL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources for cross-compiled test builds")
if(NOT EXISTS "${QUORL_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${QUORL_GOOGLETEST_SOURCE}: "
                      "apt-get install googletest, or set QUORL_GOOGLETEST_SOURCE")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its headers are the system's: their warnings are not ours.
add_subdirectory("${QUORL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# The names find_package(GTest) gives (googletest defines them itself
# from 1.12 on).
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
