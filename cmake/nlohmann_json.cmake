# nlohmann_json (package nlohmann-json3-dev): quorl-view's report.json and
# the recorded runs' case.json. Defines nlohmann_json::nlohmann_json when
# the headers are there.
#
# It is headers only, so for a cross build the host package's headers
# serve any target; but their folder, /usr/include, cannot go on the cross
# compiler's include path (the host C library's headers are there), so a
# folder in the build holds a link to its nlohmann/ folder alone.
if(CMAKE_CROSSCOMPILING)
  set(QUORL_JSON_HEADERS /usr/include CACHE PATH
      "The host folder holding nlohmann/json.hpp (package nlohmann-json3-dev)")
  if(EXISTS "${QUORL_JSON_HEADERS}/nlohmann/json.hpp")
    set(quorl_json_link_folder "${CMAKE_BINARY_DIR}/json-headers")
    file(MAKE_DIRECTORY "${quorl_json_link_folder}")
    file(CREATE_LINK "${QUORL_JSON_HEADERS}/nlohmann" "${quorl_json_link_folder}/nlohmann" SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                          INTERFACE_INCLUDE_DIRECTORIES "${quorl_json_link_folder}")
  endif()
else()
  find_package(nlohmann_json 3 QUIET)
endif()
