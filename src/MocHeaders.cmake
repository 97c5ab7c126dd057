# Runs moc once over all the headers of a library: joins them into one file for moc to read,
# and the generated code includes the headers themselves.
# cmake -DMOC=<moc> -DLIST=<file naming the headers, one a line> -DJOINED=<file to write>
#       -DOPTIONS=<moc's option file> -DOUTPUT=<file moc writes> -DDEPFILE=<dependency file>
#       -P MocHeaders.cmake
file(STRINGS ${LIST} headers)
set(text "")
set(includes "")
foreach(header IN LISTS headers)
    file(READ ${header} content)
    string(APPEND text "${content}\n")
    list(APPEND includes -f ${header})
endforeach()
file(WRITE ${JOINED} "${text}")
execute_process(COMMAND ${MOC} @${OPTIONS} ${includes} --no-notes --output-dep-file
        --dep-file-path ${DEPFILE} --dep-file-rule-name ${OUTPUT} ${JOINED} -o ${OUTPUT}.part
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "moc failed on ${JOINED}, the headers named in ${LIST}.")
endif()
# With no class for moc (a library may have none) it writes nothing.
if(NOT EXISTS ${OUTPUT}.part)
    file(WRITE ${OUTPUT}.part "")
endif()
file(COPY_FILE ${OUTPUT}.part ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.part)
