# Runs at build time (cmake -P): copies the shipped data next to the executable.
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/data/*)
foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(name STREQUAL "Resources")
        continue()
    endif()
    file(COPY ${entry} DESTINATION ${PROGRAM_DIR})
endforeach()

file(MAKE_DIRECTORY ${PROGRAM_DIR}/Resources/Logs ${PROGRAM_DIR}/Resources/SessionHistories)
if(NOT EXISTS ${PROGRAM_DIR}/Resources/config.txt AND EXISTS ${SOURCE_DIR}/data/Resources/config.txt)
    file(COPY ${SOURCE_DIR}/data/Resources/config.txt DESTINATION ${PROGRAM_DIR}/Resources)
endif()
