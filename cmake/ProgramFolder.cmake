# Lays out the runnable program folder in the build tree: the executable, the program data
# folder beside it, and a writable Resources/ whose config.txt is created once, never overwritten.
add_custom_target(program_folder ALL
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DPROGRAM_DIR=${TARNVALE_PROGRAM_DIR}
        -P ${CMAKE_SOURCE_DIR}/cmake/layout_program_folder.cmake
    COMMENT "Laying out the program folder"
    VERBATIM)
add_dependencies(program_folder tarnvale)
# Generated data (sample solutions, animation frames) hook in here.
foreach(gen IN ITEMS sample_data loading_frames)
    if(TARGET ${gen})
        add_dependencies(program_folder ${gen})
    endif()
endforeach()
