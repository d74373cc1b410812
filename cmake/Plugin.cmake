# The plug-in: one shared-code library (engine, editor and the JUCE modules, compiled once per
# build directory) that the VST3 module and every test binary link.

set(QVZORV_WEBSITE "https://quorvane.example" CACHE STRING "Maker's web address")
set(QVZORV_EMAIL "support@quorvane.example" CACHE STRING "Maker's contact address")

juce_add_plugin(QVZorvGate
    PRODUCT_NAME "QV Zorv Gate"
    PLUGIN_NAME "QV Zorv Gate"
    DESCRIPTION "QV Zorv Gate"
    COMPANY_NAME "Quorvane"
    COMPANY_WEBSITE "${QVZORV_WEBSITE}"
    COMPANY_EMAIL "${QVZORV_EMAIL}"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Qvne
    PLUGIN_CODE Qvzg
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    # The wrapper creates the MIDI output event bus from this flag; the processor itself
    # answers producesMidi() with false and never writes MIDI.
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB QVZORV_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp")
target_sources(QVZorvGate PRIVATE ${QVZORV_SOURCES})
target_include_directories(QVZorvGate PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

juce_add_binary_data(QVZorvGateData
    NAMESPACE QVZorvGateBinary
    HEADER_NAME QVZorvGateBinary.h
    SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/resources/logo.png")

target_compile_definitions(QVZorvGate
    PUBLIC
        # 0 keeps the framework's own VST3 class IDs and an unwrapped state chunk.
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        QVZORV_WEBSITE="${QVZORV_WEBSITE}")

target_link_libraries(QVZorvGate
    PRIVATE
        QVZorvGateData
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_recommended_warning_flags
    PUBLIC
        juce::juce_recommended_config_flags)

# What a test binary needs to use the shared code without compiling JUCE again: the include
# paths and definitions of the library, and the library itself.
add_library(qvzorv_core INTERFACE)
target_link_libraries(qvzorv_core INTERFACE QVZorvGate)
target_include_directories(qvzorv_core INTERFACE $<TARGET_PROPERTY:QVZorvGate,INCLUDE_DIRECTORIES>)
target_compile_definitions(qvzorv_core INTERFACE $<TARGET_PROPERTY:QVZorvGate,COMPILE_DEFINITIONS>)
