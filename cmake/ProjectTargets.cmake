# Helpers shared by every folder of the project.

# Includes name their layer from the include roots: platform/ for the platform layers
# ("db/Query.h"), the checkout for everything else ("framework/U_Funcoes.h").
function(vk_include_roots target)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
endfunction()

# Warnings in our own code; Qt's and the system's headers are included as system headers. They
# are errors where the project's own commands build (VK_WERROR, which ./dev and so CI turn on), not
# for a packager whose compiler may warn where ours does not.
function(vk_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VK_WERROR}>:-Werror>)
endfunction()

# A platform layer or subsystem: one static library, linked into the shared library when it is a
# subsystem (SUBSYSTEM) and directly into the tests.
function(vk_add_module name)
    cmake_parse_arguments(M "SUBSYSTEM" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${M_SOURCES})
    vk_include_roots(${name})
    target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS} PRIVATE ${M_PRIVATE_LIBS})
    vk_target_defaults(${name})
    if(M_SUBSYSTEM)
        set_property(GLOBAL APPEND PROPERTY VK_SUBSYSTEM_LIBS ${name})
    endif()
endfunction()

# The library the host loads. Its own sources are the exports and the start-up; everything else
# comes from the subsystems. Only the three exports are visible.
function(vk_add_shared_library)
    set(src ${CMAKE_SOURCE_DIR}/library/R40718_KP63925.cpp)
    if(NOT EXISTS ${src})
        return()
    endif()
    get_property(libs GLOBAL PROPERTY VK_SUBSYSTEM_LIBS)
    add_library(R40718_KP63925 SHARED ${src})
    target_link_libraries(R40718_KP63925 PRIVATE ${libs})
    target_link_options(R40718_KP63925 PRIVATE
        -Wl,--version-script=${CMAKE_SOURCE_DIR}/library/exports.map -Wl,--no-undefined)
    set_target_properties(R40718_KP63925 PROPERTIES PREFIX "" LINK_DEPENDS
        ${CMAKE_SOURCE_DIR}/library/exports.map)
    vk_target_defaults(R40718_KP63925)
endfunction()

# The seconds a test may take before ctest stops it, by kind: generous, so that a run on two slow
# cores under the sanitizers (several times slower) still passes, and a test that hangs still
# ends the suite.
set(VK_TEST_TIMEOUT 300)
set(VK_TEST_TIMEOUT_DATABASE 600)
set(VK_TEST_TIMEOUT_DISPLAY 900)
set(VK_TEST_TIMEOUT_SANITIZED_FACTOR 4)

# A GoogleTest executable registered as one ctest test.
#   DATABASE  the test needs the private PostgreSQL cluster
#   DISPLAY   the test shows widgets (runs with QT_QPA_PLATFORM=offscreen); nobody answers its
#             modal windows: one that no step of the test answers fails it at once
#             (tests/support/Unattended.cpp)
#   C_LOCALE  the test is also one of the quick run under C.UTF-8 (./dev test-c): it writes or
#             reads texts of numbers (files, wire formats)
#   TIMEOUT   its own time-out in seconds, instead of its kind's (VK_TEST_TIMEOUT*)
#   SHARDS    run by ctest as that many tests, <name>_1 ... <name>_N, each a share of its cases
#             (GoogleTest's sharding), side by side: a long program within its time-out on two
#             cores; each share keeps the whole time-out
# Every test runs in the locale cmake/TestLocale.cmake gives, and its process takes the C library's
# locale from it before the first test (tests/support/ProcessLocale.cpp).
function(vk_add_test name)
    cmake_parse_arguments(T "DATABASE;DISPLAY;C_LOCALE" "TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    vk_include_roots(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
        vk_process_locale)
    if(T_DISPLAY)
        target_link_libraries(${name} PRIVATE vk_unattended)
    endif()
    vk_target_defaults(${name})
    set(runs ${name})
    if(T_SHARDS AND T_SHARDS GREATER 1)
        target_link_libraries(${name} PRIVATE vk_test_shards)
        set(runs)
        foreach(i RANGE 1 ${T_SHARDS})
            list(APPEND runs ${name}_${i})
        endforeach()
    endif()
    if(T_TIMEOUT)
        set(timeout ${T_TIMEOUT})
    elseif(T_DISPLAY)
        set(timeout ${VK_TEST_TIMEOUT_DISPLAY})
    elseif(T_DATABASE)
        set(timeout ${VK_TEST_TIMEOUT_DATABASE})
    else()
        set(timeout ${VK_TEST_TIMEOUT})
    endif()
    if(VK_SANITIZE)
        math(EXPR timeout "${timeout} * ${VK_TEST_TIMEOUT_SANITIZED_FACTOR}")
    endif()
    set(index 0)
    foreach(run IN LISTS runs)
        if(VK_SANITIZE)
            add_test(NAME ${run}
                COMMAND ${CMAKE_SOURCE_DIR}/scripts/sanitized-test.py $<TARGET_FILE:${name}>)
        else()
            add_test(NAME ${run} COMMAND ${name})
        endif()
        set(env "QT_QPA_PLATFORM=offscreen")
        if(NOT run STREQUAL name)
            list(APPEND env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${index}")
            math(EXPR index "${index} + 1")
        endif()
        set_tests_properties(${run} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
        if(T_DATABASE)
            set_property(TEST ${run} APPEND PROPERTY LABELS database)
            if(COMMAND vk_database_test)
                vk_database_test(${run})
            endif()
        endif()
        if(T_DISPLAY)
            set_property(TEST ${run} APPEND PROPERTY LABELS display)
        endif()
        if(T_C_LOCALE)
            set_property(TEST ${run} APPEND PROPERTY LABELS c-locale)
        endif()
    endforeach()
    if(T_DATABASE AND NOT runs STREQUAL name AND TARGET vk_test_support)
        target_link_libraries(${name} PRIVATE vk_test_support)
    endif()
endfunction()

# A Google Benchmark executable, built with the rest and run on demand by `./dev bench`.
function(vk_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    vk_include_roots(${name})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
    vk_target_defaults(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    add_dependencies(benchmarks ${name})
endfunction()

# A libFuzzer target over one reader or routine; its name starts with fuzz_. The ordinary build makes a
# plain executable that replays the corpus folder as the ctest test <name>_corpus; with VK_FUZZ
# (scripts/fuzz.sh, clang) it is a libFuzzer binary, and <build>/fuzz-targets/<name> holds its
# path and its corpus folder, a line each, for scripts/fuzz.sh, which finds the targets among the
# build's own.
#   vk_add_fuzz_target(name SOURCES ... LIBS ... CORPUS dir [DEFINES ...])
function(vk_add_fuzz_target name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;DEFINES" ${ARGN})
    if(NOT name MATCHES "^fuzz_[a-z0-9_]+$")
        message(FATAL_ERROR "a fuzz target's name is fuzz_ and lower-case letters, digits, _: ${name}")
    endif()
    if(VK_FUZZ)
        add_executable(${name} ${F_SOURCES})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
        file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${name}
            CONTENT "$<TARGET_FILE:${name}>\n${F_CORPUS}\n")
    else()
        add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/billing/fuzz/ReplayCorpus.cpp)
        add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    endif()
    target_compile_definitions(${name} PRIVATE ${F_DEFINES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    vk_target_defaults(${name})
endfunction()
