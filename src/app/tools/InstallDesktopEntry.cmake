# Part of cmake --install (CMAKE_INSTALL_PREFIX is this install's prefix): writes the desktop
# entry for the program as installed there and installs it beside the other files.
# Set by the caller: QUILLMERE_ENTRY_WRITER (the program that writes an entry),
# QUILLMERE_ENTRY_FILE (where it is written first), QUILLMERE_BINDIR and QUILLMERE_DATADIR
# (the install folders, relative to the prefix or absolute).
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
cmake_path(APPEND prefix "${QUILLMERE_BINDIR}" quillmere OUTPUT_VARIABLE program)
cmake_path(GET QUILLMERE_ENTRY_FILE PARENT_PATH folder)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${QUILLMERE_ENTRY_WRITER}" "${QUILLMERE_ENTRY_FILE}" "${program}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not write the desktop entry: ${result}")
endif()
cmake_path(APPEND prefix "${QUILLMERE_DATADIR}" applications OUTPUT_VARIABLE applications)
# file(INSTALL) puts DESTDIR in front, as for every other installed file.
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${QUILLMERE_ENTRY_FILE}")
