# SPDX-License-Identifier: GPL-3.0-or-later
# The layers as CONTRIBUTING.md's table gives them, checked when the project is
# configured: each Qt-free library may link only the libraries of the project
# named here (and outside libraries that are not Qt), and its files may include
# no header of a layer it may not use. A library that reaches past its layer
# stops the configuration, naming what it reached for.
set(VANTREL_LAYERS
    "vantrel_common:"
    "vantrel_table:vantrel_common"
    "vantrel_image:vantrel_common"
    "vantrel_explorer_core:vantrel_common"
    "sabrel_core:vantrel_common"
    "tindra_core:vantrel_common"
    "pellum_core:vantrel_common,vantrel_image"
    "vantrel-cli:vantrel_common,vantrel_table,vantrel_image,vantrel_explorer_core,sabrel_core,tindra_core,pellum_core")
# Headers a Qt-free library's files may include, by the folder they live in.
set(VANTREL_LAYER_HEADERS
    "vantrel_common:"
    "vantrel_table:"
    "vantrel_image:"
    "vantrel_explorer_core:explorer/core"
    "sabrel_core:plugins/sabrel/core"
    "tindra_core:plugins/tindra/core"
    "pellum_core:plugins/pellum/core"
    "vantrel-cli:explorer/core,plugins/sabrel/core,plugins/tindra/core,plugins/pellum/core")
set(VANTREL_PROJECT_LIBRARIES vantrel_common vantrel_table vantrel_image vantrel_explorer_core sabrel_core tindra_core
                              pellum_core vantrel_uikit vantrel_explorer_ui sabrel_ui tindra_ui oskary_ui pellum_ui)

function(vantrel_check_layers)
  foreach(entry IN LISTS VANTREL_LAYERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    set(allowed "")
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
    endif()
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^Qt" OR (lib IN_LIST VANTREL_PROJECT_LIBRARIES AND NOT lib IN_LIST allowed))
        message(FATAL_ERROR "Layers: ${target} links ${lib}, which its layer may not use (CONTRIBUTING.md, Layers)")
      endif()
    endforeach()
    # Its own files, and the headers beside them.
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(folders "")
    foreach(source IN LISTS sources)
      get_filename_component(folder "${dir}/${source}" DIRECTORY)
      list(APPEND folders "${folder}")
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(headers_allowed "")
    foreach(h IN LISTS VANTREL_LAYER_HEADERS)
      if(h MATCHES "^${target}:(.*)$")
        string(REPLACE "," ";" headers_allowed "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    foreach(folder IN LISTS folders)
      file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
      foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^#include \"(explorer|plugins|uikit)/")
        foreach(line IN LISTS includes)
          string(REGEX REPLACE "^#include \"(.*)/[^/]*\".*$" "\\1" included "${line}")
          if(NOT included IN_LIST headers_allowed)
            message(FATAL_ERROR "Layers: ${file} includes ${line}, a header its layer (${target}) may not use "
                                "(CONTRIBUTING.md, Layers)")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
