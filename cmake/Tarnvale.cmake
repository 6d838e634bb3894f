# A word in keyword shape among a function's values is a misspelt keyword: cmake_parse_arguments would
# take it silently as one more source or library.
function(tarnvale_refuse_unknown_words caller)
    foreach(word IN LISTS ARGN)
        if(word MATCHES "^[A-Z][A-Z0-9_]*$")
            message(FATAL_ERROR "${caller}: unknown keyword ${word}")
        endif()
    endforeach()
endfunction()

# tarnvale_add_layer(NAME LIBS ...): one static library from every source file of the current folder
# (shared with TARNVALE_SHARED_LAYERS, so that a hundred sanitized test executables do not each carry
# a copy of every layer).
function(tarnvale_add_layer name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tarnvale_add_layer(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    tarnvale_refuse_unknown_words("tarnvale_add_layer(${name})" ${ARG_LIBS})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources STREQUAL "")
        # A layer without code yet still carries its place in the link order.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(TARNVALE_SHARED_LAYERS)
        add_library(${name} SHARED ${sources} ${headers})
    else()
        add_library(${name} STATIC ${sources} ${headers})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
    # A layer's files share most of their headers: compiled in batches, each header is read once per
    # batch instead of once per file, which was about half of a layer's compile time.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# The places a test finds its files by; the precompiled headers below are made with the same.
macro(tarnvale_test_locations target)
    target_compile_definitions(${target} PRIVATE
        TARNVALE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TARNVALE_BINARY_DIR="${CMAKE_BINARY_DIR}"
        TARNVALE_PROGRAM_DIR="${TARNVALE_PROGRAM_DIR}"
        TARNVALE_TOOLS_DIR="${TARNVALE_TOOLS_DIR}"
        TARNVALE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
endmacro()

# Whether linking `libs` brings Qt's widget module, whose macro Qt Test's headers read.
function(tarnvale_links_widgets out)
    set(seen)
    set(pending ${ARGN})
    set(found FALSE)
    while(pending AND NOT found)
        list(POP_FRONT pending lib)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib STREQUAL "Qt5::Widgets")
            set(found TRUE)
        elseif(TARGET ${lib} AND NOT lib IN_LIST seen)
            list(APPEND seen ${lib})
            get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
            if(next)
                list(APPEND pending ${next})
            endif()
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# tarnvale_add_test(NAME SOURCES ... LIBS ... [GUI] [PROGRAM] [SAMPLE_DATA] [TIMEOUT seconds] [RUNNER program])
# PROGRAM: the test reads the laid-out program folder (the program, its data folder, the sample
# solutions), which is then built first. SAMPLE_DATA: it reads only the generated sample solutions.
# A test that starts the stand-in server links tv_devserver_fixture, which builds the stand-in first.
# Otherwise building a test builds only the libraries it links.
# RUNNER: a program that is given the test executable and runs it (for tests that set up a session).
# One Qt Test executable per unit, registered with CTest and run on the offscreen platform.
function(tarnvale_add_test name)
    cmake_parse_arguments(ARG "GUI;PROGRAM;SAMPLE_DATA" "TIMEOUT;RUNNER" "SOURCES;LIBS" ${ARGN})
    # A misspelt keyword would otherwise be taken silently as a source or a library.
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tarnvale_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    tarnvale_refuse_unknown_words("tarnvale_add_test(${name})" ${ARG_SOURCES} ${ARG_LIBS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    if(TARGET tv_testsupport)
        target_link_libraries(${name} PRIVATE tv_testsupport)
    endif()
    # The shell takes its update key from the executable; tests sign with a key of their own.
    if("tv_shell" IN_LIST ARG_LIBS AND TARGET tv_test_update_key)
        target_link_libraries(${name} PRIVATE tv_test_update_key)
    endif()
    tarnvale_test_locations(${name})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE Qt5::Widgets)
    endif()
    if(TARGET tv_test_pch)
        set(pch tv_test_pch)
        tarnvale_links_widgets(widgets Qt5::Test ${ARG_LIBS})
        if(ARG_GUI OR widgets)
            set(pch tv_test_pch_widgets)
        endif()
        target_precompile_headers(${name} REUSE_FROM ${pch})
        # A test's moc output is included by its own file; the list file moc leaves is empty, and
        # reading the precompiled headers for it cost more than all the rest of its compile.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(ARG_RUNNER)
        add_test(NAME ${name} COMMAND ${ARG_RUNNER} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # Sanitized code runs a few times slower; the limits are there to catch hangs, not slowness.
    set(environment "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=${CMAKE_SOURCE_DIR}/data/ViewerGUI/GFX/Fonts/Montserrat")
    if(TARNVALE_SANITIZE)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
        # Qt Test's own limit per test function, in milliseconds: the CTest limit decides instead.
        math(EXPR function_timeout "${ARG_TIMEOUT} * 1000")
        list(APPEND environment "QTEST_FUNCTION_TIMEOUT=${function_timeout}")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${environment}")
    foreach(entry ${tarnvale_test_costs})
        if(entry MATCHES "^${name}:([0-9]+)$")
            set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(ARG_PROGRAM)
        add_dependencies(${name} program_folder)
    elseif(ARG_SAMPLE_DATA)
        add_dependencies(${name} sample_data)
    endif()
endfunction()
