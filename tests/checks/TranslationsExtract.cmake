# Fails when lupdate cannot extract a text of the sources: a tr() without a context, or a
# class that translates without Q_OBJECT or Q_DECLARE_TR_FUNCTIONS. Such texts would never
# be translated.
# Run as: cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<src> -DWORK_DIR=<dir> -P TranslationsExtract.cmake
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
    COMMAND ${LUPDATE} -recursive ${SOURCE_DIR} -ts ${WORK_DIR}/quillmere.ts
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
string(REGEX MATCHALL "[^\n]*(lacks Q_OBJECT|cannot be called without context|[Ww]arning)[^\n]*"
    warnings "${output}")
if(NOT result EQUAL 0 OR warnings)
    list(JOIN warnings "\n" text)
    message(FATAL_ERROR "lupdate reported:\n${text}\n${output}")
endif()
string(REGEX MATCH "Found [0-9]+ source text" found "${output}")
message(STATUS "${found}s, no warning")
