# The syntax checks of the files pages are made from, for scripts that
# include() this file: no display needed.
#
# orvantis_check_script(<file> <node> <out>): sets <out> to node's reason
# when <file> is not valid script (`node --check`), else to "".
function(orvantis_check_script file node out)
  execute_process(COMMAND ${node} --check ${file}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${output}" PARENT_SCOPE)
  endif()
endfunction()

# orvantis_check_html(<file> <xmllint> <work_dir> <out>): sets <out> to the
# parser's errors when <file> is not well-formed HTML, else to "". The file
# is checked as it is filled: each {{{fragment}}} slot empty, each {{text}}
# slot a word, so a slot among a tag's attributes checks as written.
# `xmllint --html` exits 0 whatever it finds and knows HTML 4 only, so its
# messages are read: any error but an HTML 5 element it does not know fails.
function(orvantis_check_html file xmllint work_dir out)
  file(READ ${file} text)
  string(REGEX REPLACE "{{{[a-z0-9_]+}}}" "" text "${text}")
  string(REGEX REPLACE "{{[a-z0-9_]+}}" "slot" text "${text}")
  get_filename_component(name ${file} NAME)
  # In a folder of its own, under the file's own name for the messages.
  set(filled ${work_dir}/filled_templates/${name})
  file(WRITE ${filled} "${text}")
  execute_process(COMMAND ${xmllint} --html --noout ${filled}
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE ${filled})
  set(errors "")
  string(REPLACE "\n" ";" lines "${output}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^.*:([0-9]+): HTML parser error : (.*)$")
      set(where ${CMAKE_MATCH_1})
      set(what "${CMAKE_MATCH_2}")
      if(NOT what MATCHES "^Tag (section|figure|figcaption|main|nav|header|footer|article|aside) invalid$")
        string(APPEND errors "${name}:${where}: ${what}\n")
      endif()
    endif()
  endforeach()
  set(${out} "${errors}" PARENT_SCOPE)
endfunction()
