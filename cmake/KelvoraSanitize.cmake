# Sanitizer and fuzzing flags for the whole build, and the environment the tests run in.
# Reports of the system libraries (Qt, fontconfig, X11, libpq ...) are suppressed by name in
# scripts/sanitizers/*.supp; leak checks stay on for the program's own code.

set(KELVORA_SANITIZER_ENV "")
if(KELVORA_FUZZ)
    set(KELVORA_SANITIZE ON)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KELVORA_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
endif()

if(KELVORA_SANITIZE)
    set(flags -fsanitize=address,undefined -fno-omit-frame-pointer)
    add_compile_options(${flags} -O1)
    # Line tables are enough for the reports' stacks and build much faster than full debug data.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-gline-tables-only)
    else()
        add_compile_options(-g1)
    endif()
    add_link_options(${flags})
    if(KELVORA_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()

    set(supp ${CMAKE_SOURCE_DIR}/scripts/sanitizers)
    set(KELVORA_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0"
        "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${supp}/ubsan.supp")
endif()
