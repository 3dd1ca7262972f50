# The libraries the tests use, for the Windows test build cross-compiled on
# Debian. Nothing is downloaded:
#
# GoogleTest is compiled from Debian's source package (googletest, in
# /usr/src/googletest) with the same mingw-w64 toolchain as the tool: the
# host's libgtest cannot link into a Windows program.
#
# nlohmann_json is headers only, so the host package's headers serve any
# target; but its folder, /usr/include, cannot go on the cross compiler's
# include path (the host C library's headers are there), so a folder in the
# build holds a link to its nlohmann/ folder alone.
set(QUORL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources for cross-compiled test builds")
if(NOT EXISTS "${QUORL_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${QUORL_GOOGLETEST_SOURCE}: "
                      "apt-get install googletest, or set QUORL_GOOGLETEST_SOURCE")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its headers are the system's: their warnings are not ours (SYSTEM needs
# CMake 3.25).
set(quorl_googletest_system "")
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.25)
  set(quorl_googletest_system SYSTEM)
endif()
add_subdirectory("${QUORL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest"
                 EXCLUDE_FROM_ALL ${quorl_googletest_system})
# The names find_package(GTest) gives (googletest defines them itself
# from 1.12 on).
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

set(QUORL_JSON_HEADERS /usr/include CACHE PATH
    "The host folder holding nlohmann/json.hpp (package nlohmann-json3-dev)")
if(NOT EXISTS "${QUORL_JSON_HEADERS}/nlohmann/json.hpp")
  message(FATAL_ERROR "No nlohmann/json.hpp in ${QUORL_JSON_HEADERS}: apt-get install nlohmann-json3-dev")
endif()
set(quorl_json_link_folder "${CMAKE_BINARY_DIR}/json-headers")
file(MAKE_DIRECTORY "${quorl_json_link_folder}")
file(CREATE_LINK "${QUORL_JSON_HEADERS}/nlohmann" "${quorl_json_link_folder}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${quorl_json_link_folder}")
