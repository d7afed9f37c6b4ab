# Writes the page scripts of SCRIPT_DIR into a C++ header as byte arrays, one
# constant per file (capture.js becomes page_scripts::kCapture), checking
# each with `node --check` first when NODE is given.
#   cmake -DOUTPUT=<header> -DSCRIPT_DIR=<folder> [-DNODE=<node>] -P embed_scripts.cmake
if(NOT OUTPUT OR NOT SCRIPT_DIR)
  message(FATAL_ERROR "Give -DOUTPUT=<header> and -DSCRIPT_DIR=<folder>.")
endif()
file(GLOB SCRIPTS "${SCRIPT_DIR}/*.js")

set(text "// Generated from src/browser/scripts by cmake/embed_scripts.cmake; do not edit.\n")
string(APPEND text "#pragma once\n\nnamespace orvantis::page_scripts {\n")
foreach(script IN LISTS SCRIPTS)
  if(NODE)
    execute_process(COMMAND ${NODE} --check ${script}
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${script} is not valid script:\n${output}")
    endif()
  endif()
  get_filename_component(file ${script} NAME)
  get_filename_component(stem ${script} NAME_WE)
  string(SUBSTRING ${stem} 0 1 first)
  string(TOUPPER ${first} first)
  string(REGEX REPLACE "^.(.*)$" "k${first}\\1" name ${stem})
  string(REGEX REPLACE "_(.)" "\\1" name ${name})
  # Bytes, not a string literal: any text the script holds comes through.
  file(READ ${script} hex HEX)
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "\n// ${file}\ninline constexpr char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
string(APPEND text "\n}  // namespace orvantis::page_scripts\n")
file(WRITE ${OUTPUT} "${text}")
