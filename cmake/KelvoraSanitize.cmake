# Sanitizer and fuzzing flags for the whole build, and the environment the tests run in.
# Reports from inside the system libraries are suppressed in scripts/sanitizers/*.supp by
# the frames that keep the memory; leak checks stay on for everything the program owns.

set(KELVORA_SANITIZER_ENV "")
set(KELVORA_SANITIZER_ENV_E2E "")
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
    set(asan "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0")
    set(lsan "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0")
    set(ubsan "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${supp}/ubsan.supp")
    set(KELVORA_SANITIZER_ENV "${asan}" "${lsan}" "${ubsan}")
    # The end-to-end tests run programs on an X server, with the whole window system
    # loaded. The leak suppressions name frames deep inside its libraries, which are
    # built without frame pointers: only the slow unwinder records stacks that reach
    # them. It costs time, so the other tests keep the fast one.
    set(KELVORA_SANITIZER_ENV_E2E "${asan}:fast_unwind_on_malloc=0" "${lsan}" "${ubsan}")
endif()
