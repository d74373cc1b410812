# Test binaries, benchmarks, validator and fuzz runs. Labels: engine, host, editor, validator,
# fuzz, tsan (ctest -L <label>).

find_package(GTest REQUIRED)
include(GoogleTest)

set(QVZORV_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:QVZorvGate_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# The support files shared by every test binary (a main that gives each run a fresh HOME).
file(GLOB QVZORV_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")

function(qvzorv_add_test_binary name label)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${QVZORV_TEST_SUPPORT})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QVZORV_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QVZORV_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/test-artefacts")
    gtest_discover_tests(${name}
        TEST_PREFIX "${label}."
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${label} TIMEOUT 600)
endfunction()

file(GLOB QVZORV_ENGINE_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/engine/*.cpp")
file(GLOB QVZORV_EDITOR_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/editor/*.cpp")
file(GLOB QVZORV_HOST_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*.cpp")
file(GLOB QVZORV_FUZZ_TARGETS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*.cpp")

if(QVZORV_SANITIZER STREQUAL "fuzzer")
    # One libFuzzer binary per file in tests/fuzz; scripts/test.sh runs them for a bounded time.
    add_custom_target(fuzz_targets)
    foreach(src IN LISTS QVZORV_FUZZ_TARGETS)
        get_filename_component(stem "${src}" NAME_WE)
        add_executable(fuzz_${stem} "${src}")
        target_link_libraries(fuzz_${stem} PRIVATE qvzorv_core)
        target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzz_targets fuzz_${stem})
    endforeach()
    return()
endif()

qvzorv_add_test_binary(engine_tests engine SOURCES ${QVZORV_ENGINE_TESTS} LIBS qvzorv_core)
qvzorv_add_test_binary(editor_tests editor SOURCES ${QVZORV_EDITOR_TESTS} LIBS qvzorv_core)

if(QVZORV_SANITIZER STREQUAL "thread")
    return()
endif()

# --- hosting: JUCE compiled once more, as a VST3 host, for the tests that load the bundle ---
add_library(qvzorv_host_juce STATIC)
target_link_libraries(qvzorv_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        # Debian's JUCE decodes images with the system libpng and libjpeg.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(qvzorv_host_juce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
add_library(qvzorv_host INTERFACE)
target_link_libraries(qvzorv_host INTERFACE qvzorv_host_juce)
target_include_directories(qvzorv_host INTERFACE $<TARGET_PROPERTY:qvzorv_host_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(qvzorv_host INTERFACE $<TARGET_PROPERTY:qvzorv_host_juce,COMPILE_DEFINITIONS>)

qvzorv_add_test_binary(host_tests host SOURCES ${QVZORV_HOST_TESTS} LIBS qvzorv_host)
add_dependencies(host_tests QVZorvGate_VST3)
target_compile_definitions(host_tests PRIVATE QVZORV_BUNDLE_PATH="${QVZORV_BUNDLE}")

# --- benchmarks (Google Benchmark; never run as timed tests) ---
find_package(benchmark REQUIRED)
file(GLOB QVZORV_ENGINE_BENCH CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/Engine*.cpp")
file(GLOB QVZORV_HOST_BENCH CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/Host*.cpp")
if(QVZORV_ENGINE_BENCH)
    add_executable(bench_engine ${QVZORV_ENGINE_BENCH})
    target_link_libraries(bench_engine PRIVATE qvzorv_core benchmark::benchmark)
endif()
if(QVZORV_HOST_BENCH)
    # The bundle is loaded with the host tests' helpers (tests/host/HostedPlugin.h).
    add_executable(bench_host ${QVZORV_HOST_BENCH} "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/HostedPlugin.cpp")
    target_include_directories(bench_host PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries(bench_host PRIVATE qvzorv_host benchmark::benchmark GTest::gtest)
    add_dependencies(bench_host QVZorvGate_VST3)
    target_compile_definitions(bench_host PRIVATE QVZORV_BUNDLE_PATH="${QVZORV_BUNDLE}")
endif()

# --- Steinberg's validator on the built bundle ---
set(QVZORV_VALIDATOR "$ENV{QVZORV_VALIDATOR}" CACHE FILEPATH "Steinberg's VST3 validator")
if(QVZORV_VALIDATOR)
    foreach(mode normal extensive)
        add_test(NAME validator.${mode}
            COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/validate.sh" "${QVZORV_VALIDATOR}" "${QVZORV_BUNDLE}" ${mode})
        set_tests_properties(validator.${mode} PROPERTIES LABELS validator TIMEOUT 900)
    endforeach()
endif()

# --- runs of the sanitizer flavours, built by scripts/test.sh in their own directories ---
set(QVZORV_TSAN_DIR "" CACHE PATH "Build directory of the thread-sanitizer flavour")
if(QVZORV_TSAN_DIR)
    foreach(bin engine_tests editor_tests)
        add_test(NAME tsan.${bin}
            COMMAND "${QVZORV_TSAN_DIR}/${bin}" "--gtest_filter=*Concurren*")
        set_tests_properties(tsan.${bin} PROPERTIES LABELS tsan TIMEOUT 1200
            ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
    endforeach()
endif()
set(QVZORV_FUZZ_DIR "" CACHE PATH "Build directory of the fuzzer flavour")
set(QVZORV_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs")
if(QVZORV_FUZZ_DIR)
    foreach(src IN LISTS QVZORV_FUZZ_TARGETS)
        get_filename_component(stem "${src}" NAME_WE)
        add_test(NAME fuzz.${stem}
            COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/fuzz.sh" "${QVZORV_FUZZ_DIR}/fuzz_${stem}"
                    "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus/${stem}" "${QVZORV_FUZZ_SECONDS}")
        set_tests_properties(fuzz.${stem} PROPERTIES LABELS fuzz TIMEOUT 900)
    endforeach()
endif()
