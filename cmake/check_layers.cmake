# Checks that every source file under SOURCE_DIR includes project headers only
# from its own layer or a layer it may use. Run as a script:
#   cmake -DSOURCE_DIR=<dir with the layer folders> -P check_layers.cmake
# Fails (with one line per offending include) when a file reaches upward or
# sideways.

# Layers, and the layers below each: base < picture; browser < capture on
# one side and compare on the other (the comparison knows nothing of the
# engine or the capture); then ui and command side by side (neither uses
# the other), and app over everything. Apart from them, web_extension (the
# module WebKit loads into the capture command's web processes) uses base
# alone, and nothing includes it.
set(layers base picture browser capture compare ui command app web_extension)
set(below_base "")
set(below_picture base)
set(below_browser base)
set(below_capture base picture browser)
set(below_compare base picture)
set(below_ui base picture browser capture)
set(below_command base picture browser capture compare)
set(below_app base picture browser capture compare ui command)
set(below_web_extension base)

if(SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
endif()
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give -DSOURCE_DIR=<folder holding the layer folders>.")
endif()

set(violations "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
      list(FIND layers ${target} known)
      list(FIND below_${layer} ${target} allowed)
      if(known GREATER -1 AND NOT target STREQUAL layer AND allowed EQUAL -1)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND violations "  ${shown}: ${line} (${layer} may not include ${target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes across layers the rules forbid:\n${violations}")
endif()
message(STATUS "Layer rules hold in ${SOURCE_DIR}")
