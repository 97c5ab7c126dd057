# What both include checks refuse: a check that read nothing would pass having checked nothing.
# checked_folder() before the glob: an empty SOURCE_DIR would have it walk the whole file
# system. checked_something() after the reading, with how many sources and includes were read.
function(checked_folder folder)
    if(NOT IS_DIRECTORY "${folder}")
        message(FATAL_ERROR "No source read: nothing was checked in \"${folder}\", no folder")
    endif()
endfunction()

function(checked_something folder sources includes)
    if(sources EQUAL 0)
        message(FATAL_ERROR "No source read: nothing was checked in ${folder}")
    endif()
    if(includes EQUAL 0)
        message(FATAL_ERROR "No include read: nothing was checked in ${folder}")
    endif()
endfunction()
