# Checks that every source file under SOURCE_DIR includes project headers only
# from its own layer or a layer below it. Run as a script:
#   cmake -DSOURCE_DIR=<dir with the layer folders> -P check_layers.cmake
# Fails (with one line per offending include) when a file reaches upward.

# Layers, bottom to top.
set(layers base browser capture ui app)

if(SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
endif()
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give -DSOURCE_DIR=<folder holding the layer folders>.")
endif()

set(violations "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} own_rank)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
      list(FIND layers ${target} target_rank)
      if(target_rank GREATER own_rank)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND violations "  ${shown}: ${line} (${layer} may not include ${target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Upward includes across layers:\n${violations}")
endif()
message(STATUS "Layer rules hold in ${SOURCE_DIR}")
