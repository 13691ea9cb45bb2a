# The host's layers, checked from the sources. Every file under host/ lies in a layer's
# folder (host/LAYER/FILE: no sub-folders, no folders that are no layer, the build compiles
# host/LAYER/*.cpp alone). Every include, quoted or angled, by a path from the repository
# root or relative to the file, is one of:
#   - a header of the file's own layer or of a layer it uses (directly or through another);
#   - a header of an outside library that the file's layer names (framework/ counts as one:
#     the vocabulary the modules and the host share); the modules' own sources (mainpanel/,
#     classicgauges/) and the rest of the repository are no part of the host;
#   - the standard library: C++'s headers and the C and POSIX library's.
# cmake -DSOURCE_DIR=... -DHOST_LAYERS="formats::;modules:formats:framework;..." -P check_layers.cmake
# Each entry is LAYER:USED LAYERS:LIBRARIES, the lists separated by blanks.
cmake_minimum_required(VERSION 3.25)

# How each outside library's headers are named. FT_... is FreeType's way of naming its
# headers through macros (#include FT_FREETYPE_H).
set(library_headers
  "cairo:^cairo(-[a-z]+)?\\.h$|^cairo/"
  "pixman:^pixman(-[0-9])?(\\.h$|/)"
  "freetype:^ft2build\\.h$|^freetype2?/|^FT_[A-Z0-9_]+$"
  "png:^png(conf)?\\.h$|^libpng[0-9]*/"
  "webp:^webp/"
  "boost:^boost/"
  "nlohmann:^nlohmann/"
  "framework:^framework/")
set(c_library_headers assert complex ctype dirent dlfcn errno fcntl fenv float inttypes limits link
    ifaddrs locale math netdb poll pthread sched setjmp signal stdarg stddef stdint stdio stdlib string strings
    termios time ucontext unistd wchar)

foreach(entry ${HOST_LAYERS})
  string(REPLACE ":" ";" parts "${entry}")
  list(POP_FRONT parts layer uses libraries)
  separate_arguments(uses UNIX_COMMAND "${uses}")
  separate_arguments(libraries_${layer} UNIX_COMMAND "${libraries}")
  list(APPEND layers ${layer})
  set(reach_${layer} ${layer})
  foreach(used ${uses})
    if(NOT used IN_LIST layers)
      message(FATAL_ERROR "HOST_LAYERS: ${layer} uses ${used}, which is not a layer before it")
    endif()
    list(APPEND reach_${layer} ${reach_${used}})
  endforeach()
endforeach()

# Each fault is an error naming the file; the script ends non-zero after reporting them all.
function(fault text)
  message(SEND_ERROR "${text}")
  set_property(GLOBAL PROPERTY layer_faults_found TRUE)
endfunction()

# The outside library a header belongs to, "standard" for the standard library, or "".
function(library_of header out)
  set(found "")
  foreach(entry ${library_headers})
    string(FIND "${entry}" ":" colon)
    string(SUBSTRING "${entry}" 0 ${colon} library)
    math(EXPR colon "${colon} + 1")
    string(SUBSTRING "${entry}" ${colon} -1 pattern)
    if(header MATCHES "${pattern}")
      set(found ${library})
      break()
    endif()
  endforeach()
  if(found STREQUAL "")
    if(header MATCHES "^[a-z_0-9]+$")
      set(found standard)
    elseif(header MATCHES "^(sys|netinet|arpa|net)/[a-z_0-9]+\\.h$")
      set(found standard)
    elseif(header MATCHES "^([a-z_0-9]+)\\.h$" AND CMAKE_MATCH_1 IN_LIST c_library_headers)
      set(found standard)
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# One include of a file in host/LAYER/: `form` is "quoted", "angled" or "macro".
function(check_include file layer form header line)
  get_filename_component(folder "${SOURCE_DIR}/${file}" DIRECTORY)
  string(REGEX MATCH "^[^/]+" first "${header}")
  set(project_path "")
  if(NOT form STREQUAL "macro")
    if(form STREQUAL "quoted" AND (header MATCHES "^\\.\\.?/" OR EXISTS "${folder}/${header}"))
      set(project_path "${folder}/${header}")
    elseif(header MATCHES "/" AND (first STREQUAL "host" OR IS_DIRECTORY "${SOURCE_DIR}/${first}"))
      set(project_path "${SOURCE_DIR}/${header}")
    endif()
  endif()
  if(project_path STREQUAL "")
    library_of("${header}" library)
    if(library STREQUAL "standard")
      return()
    elseif(library STREQUAL "" AND form STREQUAL "macro")
      fault("${file}: ${line}: an include through a macro the layer check cannot follow")
    elseif(library STREQUAL "")
      fault("${file}: ${line}: a header of no library the layer check knows; name its library in cmake/check_layers.cmake and the layers that may use it in host/CMakeLists.txt")
    elseif(NOT library IN_LIST libraries_${layer})
      fault("${file}: ${line}: ${library} in the ${layer} layer, which does not name it in HOST_LAYERS")
    endif()
    return()
  endif()
  cmake_path(NORMAL_PATH project_path)
  cmake_path(RELATIVE_PATH project_path BASE_DIRECTORY "${SOURCE_DIR}")
  if(project_path MATCHES "^host/([^/]+)/([^/]+)$")
    set(target ${CMAKE_MATCH_1})
    if(NOT target IN_LIST layers)
      fault("${file}: ${line}: host/${target} is no layer")
    elseif(NOT target IN_LIST reach_${layer})
      fault("${file}: ${line}: the ${layer} layer includes the ${target} layer, which it does not use")
    endif()
  elseif(project_path MATCHES "^host/")
    fault("${file}: ${line}: ${project_path} lies in no layer's folder")
  elseif(project_path MATCHES "^(mainpanel|classicgauges)/")
    fault("${file}: ${line}: a module's own source in the host; what the host shares with the modules is in framework/")
  elseif(project_path MATCHES "^framework/")
    if(NOT project_path MATCHES "\\.h$")
      fault("${file}: ${line}: a module source in the host; the host takes framework/'s headers only")
    elseif(NOT framework IN_LIST libraries_${layer})
      fault("${file}: ${line}: framework in the ${layer} layer, which does not name it in HOST_LAYERS")
    endif()
  else()
    fault("${file}: ${line}: ${project_path} is no part of the host")
  endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/host/*)
list(SORT files)
foreach(file ${files})
  if(file STREQUAL "host/CMakeLists.txt")
    continue()
  elseif(NOT file MATCHES "^host/([^/]+)/(.+)$")
    fault("${file}: a host file outside every layer's folder")
    continue()
  endif()
  set(layer ${CMAKE_MATCH_1})
  if(NOT layer IN_LIST layers)
    fault("${file}: host/${layer} is no layer; HOST_LAYERS in host/CMakeLists.txt names them")
    continue()
  elseif(CMAKE_MATCH_2 MATCHES "/")
    fault("${file}: in a sub-folder of the ${layer} layer, which the build does not compile; a layer is one folder")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line MATCHES "^#[ \t]*include(_next)?[ \t]*\"([^\"]*)\"")
      check_include(${file} ${layer} quoted "${CMAKE_MATCH_2}" "${line}")
    elseif(line MATCHES "^#[ \t]*include(_next)?[ \t]*<([^>]*)>")
      check_include(${file} ${layer} angled "${CMAKE_MATCH_2}" "${line}")
    elseif(line MATCHES "^#[ \t]*include(_next)?[ \t]*([A-Za-z_][A-Za-z0-9_]*)")
      check_include(${file} ${layer} macro "${CMAKE_MATCH_2}" "${line}")
    else()
      fault("${file}: ${line}: an include the layer check cannot read")
    endif()
  endforeach()
endforeach()

get_property(faults_found GLOBAL PROPERTY layer_faults_found)
if(NOT faults_found)
  list(JOIN layers ", " names)
  message(STATUS "host layers in order: ${names}")
endif()
