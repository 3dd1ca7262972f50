# The project's version, made into the files that carry it: the header the
# programs print it from, and on Windows the manifest and each program's
# version resource. Everything goes to QUORL_GENERATED_DIR in the build
# folder, which quorl_core puts on the include path.
set(QUORL_VERSION "${PROJECT_VERSION}${QUORL_VERSION_SUFFIX}")  # 0.34a
set(quorl_version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND quorl_version_parts 0)
  else()
    list(APPEND quorl_version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN quorl_version_parts "." QUORL_VERSION_QUAD)     # 0.34.0.0
list(JOIN quorl_version_parts "," QUORL_VERSION_COMMAS)   # 0,34,0,0
set(QUORL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
# The release zip takes its name from here (tools/make_release_zip.sh).
file(CONFIGURE OUTPUT ${QUORL_GENERATED_DIR}/version.txt CONTENT "@QUORL_VERSION@\n" @ONLY)

configure_file(${PROJECT_SOURCE_DIR}/src/console/product.hpp.in ${QUORL_GENERATED_DIR}/console/product.hpp @ONLY)
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/quorl.manifest.in ${QUORL_GENERATED_DIR}/quorl.manifest @ONLY)
endif()

# quorl_version_resource(TARGET DESCRIPTION): on Windows, gives the program
# its version resource (Explorer's Properties > Details).
function(quorl_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUORL_RC_PROGRAM ${target})
  set(QUORL_RC_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/version.rc.in ${QUORL_GENERATED_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${QUORL_GENERATED_DIR}/${target}_version.rc)
endfunction()
