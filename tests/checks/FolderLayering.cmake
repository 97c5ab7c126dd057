# Fails when a folder of src/ includes a header of a folder that lies above it or beside it,
# when an include climbs out of a folder with "../" (which would hide where it leads), when a
# project header is included in angle brackets, or when the terminal engine (vt/) includes
# anything but itself, Qt Core, libvterm and the standard library. The order is the
# libraries' (src/CMakeLists.txt):
#   vt, platform  <-  kit, model  <-  terminal, remote  <-  files  <-  transfers  <-  sync, editor
#   <-  panel  <-  window  <-  app
# with the settings window beside the terminal windows: terminal, transfers  <-  settings  <-  app
# The trees that only use src/ (the tests and the benchmarks, USER_DIRS) may include any of its
# folders, and their own headers by name through their include paths (tests/support's, say),
# but never climb out with "../" nor name a project header in angle brackets. The check's own
# sample trees (checks/layering/) hold such faults on purpose and are not looked at. Reading no
# source of src/, or no include in them, fails too: a wrong folder would otherwise pass having
# checked nothing.
# Run as: cmake -DSOURCE_DIR=<src> [-DUSER_DIRS=<tests>;<bench>] -DQTCORE_INCLUDE_DIR=<dir>
#   -P FolderLayering.cmake
cmake_policy(SET CMP0057 NEW)
set(uses_vt vt)
set(uses_platform platform)
set(uses_model model platform)
set(uses_kit kit platform)
set(uses_terminal terminal vt platform kit model)
set(uses_remote remote platform kit model)
set(uses_files files remote platform kit model)
set(uses_transfers transfers files remote platform kit model)
set(uses_sync sync transfers files remote platform kit model)
set(uses_editor editor transfers files remote platform kit model)
set(uses_panel panel sync editor transfers files remote platform kit model)
set(uses_window window panel sync editor transfers terminal files remote vt platform kit model)
set(uses_settings settings transfers terminal files remote vt platform kit model)
set(uses_app app settings window panel sync editor transfers terminal files remote vt platform
    kit model)
set(folders vt platform model kit terminal remote files transfers sync editor panel window
    settings app)

include(${CMAKE_CURRENT_LIST_DIR}/CheckedSomething.cmake)
checked_folder("${SOURCE_DIR}")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
set(count 0)
set(included 0)

# The project includes of a source: for each, its bracket ("<" or the quote) and the header,
# as "<bracket>|<header>".
function(project_includes path result)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            list(APPEND found "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT folder IN_LIST folders)
        continue()
    endif()
    math(EXPR count "${count} + 1")
    project_includes(${SOURCE_DIR}/${source} includes)
    foreach(include IN LISTS includes)
        math(EXPR included "${included} + 1")
        string(REGEX MATCH "^[<\"]" bracket "${include}")
        string(REGEX REPLACE "^.\\|" "" header "${include}")
        string(REGEX MATCH "^[^/]+" first "${header}")
        if(header MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND faults "${source}: includes ${header}, which climbs out with \"../\"")
        elseif(header MATCHES "/" AND first IN_LIST folders)
            if(bracket STREQUAL "<")
                list(APPEND faults "${source}: includes the project header ${header} in angle brackets")
            elseif(NOT first IN_LIST uses_${folder})
                list(APPEND faults "${source}: ${folder}/ may not include ${header}")
            endif()
        elseif(folder STREQUAL "vt" AND bracket STREQUAL "<")
            # Qt Core's own headers, libvterm's, the compiler's intrinsics or the standard
            # library's (no extension).
            if(NOT EXISTS ${QTCORE_INCLUDE_DIR}/${header} AND NOT header MATCHES "^vterm"
               AND NOT header MATCHES "^[a-z0-9]*intrin\\.h$"
               AND NOT header MATCHES "^[a-z_]+$" AND NOT header MATCHES "^QtCore/")
                list(APPEND faults "${source}: the terminal engine includes ${header}")
            endif()
        elseif(folder STREQUAL "vt" AND NOT header MATCHES "^vt/")
            list(APPEND faults "${source}: the terminal engine includes ${header}")
        endif()
    endforeach()
endforeach()

checked_something(${SOURCE_DIR} ${count} ${included})

# The tests and the benchmarks: any folder of src/, but never by climbing out.
foreach(tree IN LISTS USER_DIRS)
    if(NOT IS_DIRECTORY ${tree})
        continue()
    endif()
    get_filename_component(name ${tree} NAME)
    file(GLOB_RECURSE used RELATIVE ${tree} ${tree}/*.h ${tree}/*.cpp)
    foreach(source IN LISTS used)
        if(source MATCHES "^checks/layering/")
            continue()
        endif()
        math(EXPR count "${count} + 1")
        project_includes(${tree}/${source} includes)
        foreach(include IN LISTS includes)
            string(REGEX MATCH "^[<\"]" bracket "${include}")
            string(REGEX REPLACE "^.\\|" "" header "${include}")
            string(REGEX MATCH "^[^/]+" first "${header}")
            if(header MATCHES "(^|/)\\.\\.(/|$)")
                list(APPEND faults
                    "${name}/${source}: includes ${header}, which climbs out with \"../\"")
            elseif(bracket STREQUAL "<" AND header MATCHES "/" AND first IN_LIST folders)
                list(APPEND faults
                    "${name}/${source}: includes the project header ${header} in angle brackets")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} sources checked: every folder includes only what lies below it")
