# Writes the page templates of TEMPLATE_DIR (*.html, *.css, *.js) into a C++
# header, one PageTemplate constant per file (base/page_template.h):
# pair.html becomes <NAMESPACE>::kPairHtml, report.css kReportCss. A file's
# final newline is not part of its text, so a template that must end in a
# newline ends in an empty line. Checks each file first (web_checks.cmake):
# HTML with xmllint when XMLLINT is given, scripts with node when NODE is.
#   cmake -DOUTPUT=<header> -DTEMPLATE_DIR=<folder> -DNAMESPACE=<name>
#         [-DNODE=<node>] [-DXMLLINT=<xmllint>] -P embed_templates.cmake
if(NOT OUTPUT OR NOT TEMPLATE_DIR OR NOT NAMESPACE)
  message(FATAL_ERROR "Give -DOUTPUT=<header>, -DTEMPLATE_DIR=<folder> and -DNAMESPACE=<name>.")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/web_checks.cmake)
file(GLOB TEMPLATES "${TEMPLATE_DIR}/*.html" "${TEMPLATE_DIR}/*.css" "${TEMPLATE_DIR}/*.js")
list(SORT TEMPLATES)
get_filename_component(work_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${work_dir})

file(RELATIVE_PATH source ${CMAKE_CURRENT_LIST_DIR}/.. ${TEMPLATE_DIR})
set(text "// Generated from ${source} by cmake/embed_templates.cmake; do not edit.\n")
string(APPEND text "#pragma once\n\n#include \"base/page_template.h\"\n\n")
string(APPEND text "namespace orvantis::${NAMESPACE} {\n")
foreach(template IN LISTS TEMPLATES)
  get_filename_component(file ${template} NAME)
  get_filename_component(extension ${template} LAST_EXT)
  set(errors "")
  if(extension STREQUAL ".html" AND XMLLINT)
    orvantis_check_html(${template} ${XMLLINT} ${work_dir} errors)
  elseif(extension STREQUAL ".js" AND NODE)
    orvantis_check_script(${template} ${NODE} errors)
  endif()
  if(errors)
    message(FATAL_ERROR "${template} is not well-formed:\n${errors}")
  endif()
  # load_error.html: kLoadErrorHtml.
  string(REPLACE "." "_" stem ${file})
  string(REPLACE "_" ";" parts ${stem})
  set(name "k")
  foreach(part IN LISTS parts)
    string(SUBSTRING ${part} 0 1 first)
    string(SUBSTRING ${part} 1 -1 others)
    string(TOUPPER ${first} first)
    string(APPEND name "${first}${others}")
  endforeach()
  # Bytes, not a string literal: any text the file holds comes through.
  file(READ ${template} hex HEX)
  string(REGEX REPLACE "0a$" "" hex "${hex}")
  string(LENGTH "${hex}" length)
  math(EXPR length "${length} / 2")
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "\n// ${file}\ninline constexpr char ${name}Text[] = {${bytes}'\\0'};\n")
  string(APPEND text "inline constexpr PageTemplate ${name}{\"${file}\", {${name}Text, ${length}}};\n")
endforeach()
string(APPEND text "\n}  // namespace orvantis::${NAMESPACE}\n")
file(WRITE ${OUTPUT} "${text}")
