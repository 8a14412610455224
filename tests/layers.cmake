cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a header from a folder its layer may not use.
# Run as: cmake -DROOT=<source folder> [-DWIDGET_HEADERS=<Qt Widgets' include folder>] -P layers.cmake
#
# A layer is a top folder, or a folder one below a top folder that is split
# into layers (the viewer's). A header's layer is read from the path it is
# included by: "viewer/core/album.h" is the viewer core's, "store/error.h" the
# store's, and "viewer/album.h" belongs to no layer any source may use. A quoted
# path is first taken from the including file's folder, as the compiler does:
# "../toolkit/widgets.h" from store/ is the toolkit's.
#
# The model layers use no widget library: no header of Qt Widgets, by any name
# it installs (<QLabel>, <QtWidgets/QLabel>, <qlabel.h>, <QtWidgets>).
set(allowed_store store)
set(allowed_media store media)
set(allowed_toolkit store media toolkit)
set(allowed_editor store media toolkit editor)
set(allowed_import store media toolkit import)
set(allowed_piceditor store media toolkit editor piceditor)
set(allowed_musiceditor store media toolkit editor musiceditor)
set(allowed_album store media toolkit album)
set(allowed_app store media toolkit editor import piceditor musiceditor album app)
set(allowed_viewer/core store media viewer/core)
set(allowed_viewer/windows store media viewer/core viewer/windows)
set(allowed_viewer/programs store media viewer/core viewer/windows viewer/programs)
set(layers store media toolkit editor import piceditor musiceditor album app
           viewer/core viewer/windows viewer/programs)
set(model_layers store media viewer/core)
set(widget_headers QtWidgets)
if(WIDGET_HEADERS)
    file(GLOB installed RELATIVE ${WIDGET_HEADERS} ${WIDGET_HEADERS}/*)
    list(APPEND widget_headers ${installed})
else()
    list(APPEND widget_headers QWidget QApplication QLabel QPushButton)
endif()
# Top folders whose sources all lie in one of their layers.
set(split_folders viewer)
set(project_folders ${layers} ${split_folders})

# The path, from the source folder, of the header an #include line names.
function(included_path line source out)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1\\2" quoted "${line}")
    string(SUBSTRING "${quoted}" 0 1 mark)
    string(SUBSTRING "${quoted}" 1 -1 path)
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(beside ${path} ABSOLUTE BASE_DIR ${folder})
    if(mark STREQUAL "\"" AND (EXISTS ${beside} OR path MATCHES "^\\.\\.?/"))
        file(RELATIVE_PATH path ${ROOT} ${beside})
    endif()
    set(${out} ${path} PARENT_SCOPE)
endfunction()

# The layer of a header, by its path from the source folder.
function(used_layer path out)
    string(REGEX MATCH "^[a-z]+/[a-z]+/" two "${path}")
    string(REGEX REPLACE "/$" "" two "${two}")
    if(two AND two IN_LIST layers)
        set(${out} ${two} PARENT_SCOPE)
    else()
        string(REGEX REPLACE "/.*" "" one "${path}")
        set(${out} ${one} PARENT_SCOPE)
    endif()
endfunction()

set(faults "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        # Both forms: a header found through the include path is still a layer's.
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        file(RELATIVE_PATH name ${ROOT} ${source})
        foreach(line IN LISTS includes)
            included_path("${line}" ${source} path)
            used_layer("${path}" used)
            string(REGEX REPLACE "^QtWidgets/" "" header "${path}")
            if(used IN_LIST project_folders AND NOT used IN_LIST allowed_${layer})
                list(APPEND faults "${name}: ${line}")
            elseif(layer IN_LIST model_layers AND header IN_LIST widget_headers)
                list(APPEND faults "${name}: ${line} (a widget header in a model layer)")
            endif()
        endforeach()
    endforeach()
endforeach()

# A source beside the layers of a split folder would be checked against none.
foreach(folder IN LISTS split_folders)
    file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH name ${ROOT} ${source})
        string(REGEX MATCH "^[a-z]+/[a-z]+/" two "${name}")
        string(REGEX REPLACE "/$" "" two "${two}")
        if(NOT two IN_LIST layers)
            list(APPEND faults "${name}: in no layer of ${folder}/")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Sources that run against the layers:\n  ${text}")
endif()
list(LENGTH layers n)
message(STATUS "layers: ${n} layers checked")
