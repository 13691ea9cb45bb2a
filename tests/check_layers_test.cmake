# The layer check against small trees, each with one fault: the check must fail and name
# the faulty file and what is wrong; and a tree with every allowed form must pass.
# cmake -DCHECK=.../check_layers.cmake -DWORK=DIR -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(layers "formats::" "modules:formats:framework" "runtime:modules:" "drawing:runtime:cairo freetype png"
    "server:drawing:boost nlohmann")

# Files every tree has: a header in each layer, the shared vocabulary, a module's header.
set(base
  "host/formats/bitmap.h=#pragma once"
  "host/modules/module.h=#pragma once\n#include \"host/formats/bitmap.h\""
  "host/runtime/gauge.h=#pragma once"
  "host/drawing/renderer.h=#pragma once"
  "host/server/cockpit.h=#pragma once"
  "framework/tokens.h=#pragma once"
  "framework/module_linkage.cpp=// the module linkage"
  "mainpanel/shared_state.h=#pragma once"
  "classicgauges/needles.h=#pragma once"
  "test_support/fake_module.h=#pragma once")

# Each case: a name, the file added to the tree (PATH=TEXT), the words the failure must hold.
set(cases
  "relative_up|host/formats/reader.cpp=#include \"../runtime/gauge.h\"|the formats layer includes the runtime layer"
  "relative_sibling_layer|host/modules/module.cpp=#include \"../drawing/renderer.h\"|the modules layer includes the drawing layer"
  "quoted_host_path|host/runtime/gauge.cpp=#include \"host/server/cockpit.h\"|the runtime layer includes the server layer"
  "angled_host_path|host/formats/reader.cpp=#include <host/runtime/gauge.h>|the formats layer includes the runtime layer"
  "boost_in_formats|host/formats/reader.cpp=#include <boost/asio.hpp>|boost in the formats layer"
  "png_in_formats|host/formats/reader.cpp=#include <png.h>|png in the formats layer"
  "nlohmann_in_formats|host/formats/reader.h=#include <nlohmann/json.hpp>|nlohmann in the formats layer"
  "cairo_in_server|host/server/cockpit.cpp=#include <cairo.h>|cairo in the server layer"
  "freetype_macro_in_runtime|host/runtime/gauge.cpp=#include FT_FREETYPE_H|freetype in the runtime layer"
  "unknown_library|host/drawing/renderer.cpp=#include <zlib.h>|a header of no library"
  "unknown_quoted_header|host/drawing/renderer.cpp=#include \"gauge.h\"|a header of no library"
  "mainpanel_header|host/runtime/gauge.cpp=#include \"mainpanel/shared_state.h\"|a module's own source"
  "classicgauges_angled|host/drawing/renderer.cpp=#include <classicgauges/needles.h>|a module's own source"
  "module_source_relative|host/modules/module.cpp=#include \"../../mainpanel/shared_state.h\"|a module's own source"
  "framework_source|host/modules/module.cpp=#include \"framework/module_linkage.cpp\"|framework/'s headers only"
  "framework_unnamed|host/runtime/gauge.cpp=#include \"framework/tokens.h\"|framework in the runtime layer"
  "test_support|host/server/cockpit.cpp=#include \"test_support/fake_module.h\"|no part of the host"
  "sub_folder|host/formats/detail/reader.cpp=#pragma once|in a sub-folder of the formats layer"
  "unlisted_folder|host/extras/helper.cpp=#pragma once|host/extras is no layer"
  "stray_file|host/helper.cpp=#pragma once|outside every layer's folder"
  "include_into_no_layer|host/runtime/gauge.cpp=#include \"host/extras/helper.h\"|host/extras is no layer"
  "include_into_sub_folder|host/server/cockpit.cpp=#include <host/drawing/detail/x.h>|lies in no layer's folder"
  "computed_include|host/drawing/renderer.cpp=#include SOME_HEADER|a macro the layer check cannot follow")

# Every allowed form at once.
set(sound
  "host/formats/reader.cpp=#include \"bitmap.h\"\n#include \"host/formats/bitmap.h\"\n#include <vector>\n#include <cstdio>\n#include <sys/stat.h>\n#include <unistd.h>"
  "host/modules/module.cpp=#include \"../formats/bitmap.h\"\n#include <host/formats/bitmap.h>\n#include \"framework/tokens.h\"\n#include <dlfcn.h>"
  "host/drawing/renderer.cpp=#include <cairo.h>\n#include <cairo-ft.h>\n#include <ft2build.h>\n#include FT_FREETYPE_H\n#include <png.h>\n#include \"host/modules/module.h\""
  "host/server/cockpit.cpp=#include <boost/beast/core.hpp>\n#include <nlohmann/json.hpp>\n#include \"host/drawing/renderer.h\"\n#  include   <map>"
  "host/CMakeLists.txt=# the build")

function(write_tree dir)
  file(REMOVE_RECURSE ${dir})
  foreach(entry ${ARGN})
    string(FIND "${entry}" "=" equals)
    string(SUBSTRING "${entry}" 0 ${equals} path)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${entry}" ${equals} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${dir}/${path} "${text}\n")
  endforeach()
endfunction()

function(run_check dir result_out output_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} "-DHOST_LAYERS=${layers}" -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_out} ${result} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()

set(failed "")
write_tree(${WORK}/sound ${base} ${sound})
run_check(${WORK}/sound result output)
if(NOT result EQUAL 0)
  list(APPEND failed sound)
  message(SEND_ERROR "a tree of allowed includes failed the check:\n${output}")
endif()

foreach(entry ${cases})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 faulty)
  list(GET parts 2 words)
  string(REGEX REPLACE "=.*" "" file "${faulty}")
  write_tree(${WORK}/${name} ${base} "${faulty}")
  run_check(${WORK}/${name} result output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  string(FIND "${flat}" "${file}:" names_file)
  string(FIND "${flat}" "${words}" names_fault)
  if(result EQUAL 0 OR names_file EQUAL -1 OR names_fault EQUAL -1)
    list(APPEND failed ${name})
    message(SEND_ERROR "${name}: expected the check to fail naming ${file} and '${words}'; it said:\n${output}")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "the layer check let through: ${failed}")
endif()
list(LENGTH cases count)
message(STATUS "the layer check refused all ${count} faulty trees and passed the sound one")
