# Build options for the checking builds: sanitizers, warnings as errors, libFuzzer targets.
option(TARNVALE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARNVALE_WERROR "Treat compiler warnings as errors" OFF)
option(TARNVALE_SHARED_LAYERS "Build each layer as a shared library (the checking builds: less disk)" OFF)
option(TARNVALE_PRECOMPILED_HEADERS "Compile the headers most tests read once" ON)
option(TARNVALE_FUZZ "Build only the libFuzzer targets and the libraries they need (clang)" OFF)

if(TARNVALE_WERROR)
    add_compile_options(-Werror)
endif()

if(TARNVALE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARNVALE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    # Every library gets coverage feedback; only the fuzz executables link the fuzzer's main.
    set(TARNVALE_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TARNVALE_SANITIZE)
    # Every finding stops the program: a test or fuzz run that meets one fails.
    set(tarnvale_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${tarnvale_sanitize_flags})
    # Line tables are all a sanitizer report needs.
    add_compile_options(-g1)
    add_link_options(${tarnvale_sanitize_flags})
endif()
