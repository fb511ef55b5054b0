# A target is a folder: its sources are the files in it, and its headers can be included only by
# those who link it. Each folder is put on the include path through a link of its own, so an
# include that points upwards or sideways does not compile.

# talvex_headers(<target> <folder>): those who link <target> may include "<folder>/...".
function(talvex_headers target folder)
  get_filename_component(source "${folder}" ABSOLUTE)
  file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${source}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${source}" "${root}/${name}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# talvex_library(<target> <folder> [LINK <public>...] [PRIVATE <third-party>...])
function(talvex_library target folder)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "main\\.cpp$")
  add_library(${target} STATIC ${sources})
  talvex_headers(${target} "${folder}")
  target_link_libraries(${target} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
endfunction()

# talvex_program(<target> <source> <library>...): a program that users run, in build/bin.
function(talvex_program target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()
