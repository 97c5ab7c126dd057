# Fails when a text with a count (%n) lacks its English singular and plural forms: the
# committed English forms must be what lupdate makes of the sources, every form filled in.
# Run as: cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<src> -DTS_FILE=<committed .ts>
#               -DWORK_DIR=<dir> -P TranslationsPlurals.cmake
file(MAKE_DIRECTORY ${WORK_DIR})
set(updated ${WORK_DIR}/quillmere_en.ts)
file(COPY_FILE ${TS_FILE} ${updated})
execute_process(
    COMMAND ${LUPDATE} -pluralonly -locations none -no-obsolete -target-language en
        -recursive ${SOURCE_DIR} -ts ${updated}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
file(READ ${TS_FILE} committed)
file(READ ${updated} current)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" unfinished
    "${current}")
string(REGEX MATCHALL "<numerusform></numerusform>" empty "${current}")
if(unfinished OR empty)
    list(JOIN unfinished "\n" text)
    message(FATAL_ERROR "Texts with a count without their English forms in ${TS_FILE} "
        "(see src/kit/CMakeLists.txt for how to update it):\n${text}")
endif()
if(NOT committed STREQUAL current)
    message(FATAL_ERROR "${TS_FILE} is not what lupdate makes of the sources (see "
        "src/kit/CMakeLists.txt for how to update it); lupdate gives:\n${current}")
endif()
string(REGEX MATCHALL "<message numerus=\"yes\">" counted "${current}")
list(LENGTH counted count)
message(STATUS "${count} texts with a count, each with its English forms")
