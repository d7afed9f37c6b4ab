# Checks every page script under SCRIPT_DIR with `node --check` (syntax only,
# no display needed). Fails with each file that is not valid script and
# node's reason. Where node is not installed it says so and checks nothing
# (the tests take that as skipped).
#   cmake -DSCRIPT_DIR=<folder> -P check_scripts.cmake
find_program(NODE node)
if(NOT NODE)
  message(STATUS "node is not installed: page scripts not checked")
  return()
endif()
file(GLOB scripts "${SCRIPT_DIR}/*.js")
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${SCRIPT_DIR}")
endif()
set(failures "")
foreach(script IN LISTS scripts)
  execute_process(COMMAND ${NODE} --check ${script}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    get_filename_component(name ${script} NAME)
    string(APPEND failures "${name}:\n${output}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Page scripts that are not valid script:\n${failures}")
endif()
list(LENGTH scripts count)
message(STATUS "${count} page scripts are valid script")
