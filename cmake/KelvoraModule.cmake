# kelvora_module(<name> [FOLDER <folder>] DEPS <targets...> [EXCLUDE <files...>] [PARTS <folders...>])
# Makes the static library kv_<name> from every .cpp below <folder>/ (<name>/ by default),
# except those below the PARTS, sub-folders that are modules of their own.
function(kelvora_module name)
    cmake_parse_arguments(M "" "FOLDER" "DEPS;EXCLUDE;PARTS" ${ARGN})
    if(NOT M_FOLDER)
        set(M_FOLDER ${name})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${M_FOLDER}/*.cpp)
    foreach(ex ${M_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${M_FOLDER}/${ex})
    endforeach()
    foreach(part ${M_PARTS})
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${M_FOLDER}/${part}/")
    endforeach()
    set(target kv_${name})
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${M_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${M_DEPS})
    endif()
endfunction()

# Every test runs with its home and the XDG folders inside the build tree, so that a
# test run writes nothing into the user's own (the registry, Qt's settings and its
# file dialogs' history).
set(KELVORA_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${KELVORA_TEST_HOME}/.config ${KELVORA_TEST_HOME}/.local/share ${KELVORA_TEST_HOME}/.local/state
     ${KELVORA_TEST_HOME}/.cache)
set(KELVORA_TEST_HOME_ENV "HOME=${KELVORA_TEST_HOME};XDG_CONFIG_HOME=${KELVORA_TEST_HOME}/.config;\
XDG_DATA_HOME=${KELVORA_TEST_HOME}/.local/share;XDG_STATE_HOME=${KELVORA_TEST_HOME}/.local/state;\
XDG_CACHE_HOME=${KELVORA_TEST_HOME}/.cache;KELVORA_REGISTRY_DIR=${KELVORA_TEST_HOME}/.config/kelvora/registry")

# kelvora_tests(<area> LIBS <targets...> [SHARDS <label>=<n>...])
# One test program per label: files named db_*.cpp are labelled db, gui_* gui,
# device_* device, e2e_* e2e, all others unit. A program given shards runs as n
# tests (<area>_<label>_<i>), each taking its share of the test cases, so that a
# long program runs side by side with itself.
function(kelvora_tests area)
    cmake_parse_arguments(T "" "" "LIBS;SHARDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
    foreach(label unit db gui device e2e)
        set(picked "")
        foreach(src ${sources})
            get_filename_component(fname ${src} NAME)
            if(label STREQUAL "unit")
                if(NOT fname MATCHES "^(db|gui|device|e2e)_")
                    list(APPEND picked ${src})
                endif()
            elseif(fname MATCHES "^${label}_")
                list(APPEND picked ${src})
            endif()
        endforeach()
        if(picked)
            set(exe test_${area}_${label})
            add_executable(${exe} ${picked})
            target_link_libraries(${exe} PRIVATE ${T_LIBS} kv_testsupport)
            # Test code is compiled without optimisation: it builds in half the time, and
            # the tests wait on databases, devices and windows, not on their own code.
            target_compile_options(${exe} PRIVATE -O0)
            target_precompile_headers(${exe} REUSE_FROM kv_testsupport)
            if(label STREQUAL "gui" OR label STREQUAL "e2e")
                target_link_libraries(${exe} PRIVATE kv_testsupport_qtmain)
            else()
                target_link_libraries(${exe} PRIVATE GTest::gtest_main)
            endif()
            set(sanitizer_env ${KELVORA_SANITIZER_ENV})
            if(label STREQUAL "e2e")
                set(sanitizer_env ${KELVORA_SANITIZER_ENV_E2E})
            endif()
            set(env "QT_QPA_PLATFORM=offscreen;KELVORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${KELVORA_TEST_HOME_ENV};${sanitizer_env}")
            # A clean clone has no timings of earlier runs: ctest starts the tests of the
            # slower kinds first, so that the long ones do not end the run alone.
            set(cost 0)
            if(label STREQUAL "device")
                set(cost 100)
            elseif(label STREQUAL "e2e")
                set(cost 80)
            elseif(label STREQUAL "db")
                set(cost 60)
            elseif(label STREQUAL "gui")
                set(cost 40)
            endif()
            # A test that skips (no database, no simulator) is reported as skipped, and
            # test.sh fails the run on it: a missing piece never passes for a green test.
            set(skipped "\\[  SKIPPED \\]")
            set(shards 1)
            foreach(entry ${T_SHARDS})
                if(entry MATCHES "^${label}=([0-9]+)$")
                    set(shards ${CMAKE_MATCH_1})
                endif()
            endforeach()
            if(shards GREATER 1)
                math(EXPR last "${shards} - 1")
                foreach(i RANGE ${last})
                    add_test(NAME ${area}_${label}_${i} COMMAND ${exe})
                    set_tests_properties(${area}_${label}_${i} PROPERTIES LABELS ${label} COST ${cost}
                        SKIP_REGULAR_EXPRESSION "${skipped}" ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
                endforeach()
            else()
                add_test(NAME ${area}_${label} COMMAND ${exe})
                set_tests_properties(${area}_${label} PROPERTIES LABELS ${label} COST ${cost}
                    SKIP_REGULAR_EXPRESSION "${skipped}" ENVIRONMENT "${env}")
            endif()
            set_property(GLOBAL APPEND PROPERTY KELVORA_TESTS_${label} ${exe})
        endif()
    endforeach()
endfunction()

# tests_<label>: builds the test programs of one label (and what they run), nothing else.
function(kelvora_test_targets)
    foreach(label unit db gui device e2e)
        get_property(exes GLOBAL PROPERTY KELVORA_TESTS_${label})
        add_custom_target(tests_${label})
        if(exes)
            add_dependencies(tests_${label} ${exes})
        endif()
    endforeach()
endfunction()
