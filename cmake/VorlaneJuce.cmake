# Compiles the JUCE modules once into one static library. The plug-in, the tests,
# the tools and the benchmarks all link it, so each rebuild compiles only our code.

add_library(vorlane_juce STATIC)

target_link_libraries(vorlane_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        # Debian builds JUCE against the system's libpng and libjpeg.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(vorlane_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        # The standalone application plays through ALSA or JACK (loaded at run time).
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1)

# The plug-in is a shared object loaded next to other JUCE plug-ins: keep every
# JUCE symbol hidden so that two copies never resolve to each other.
set_target_properties(vorlane_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Re-export what the modules need (include paths and module definitions) to
# everything that links the library, without compiling the module sources again.
target_compile_definitions(vorlane_juce
    INTERFACE $<TARGET_PROPERTY:vorlane_juce,COMPILE_DEFINITIONS>)
target_include_directories(vorlane_juce
    INTERFACE $<TARGET_PROPERTY:vorlane_juce,INCLUDE_DIRECTORIES>)

# Sanitizer builds check the project's own code for undefined behaviour. JUCE's
# modules are third-party code with a known out-of-bounds read in the GIF
# decoder behind its standard mouse cursors; they keep AddressSanitizer only.
option(VORLANE_SANITIZER_BUILD "Built with -fsanitize=address,undefined" OFF)
if(VORLANE_SANITIZER_BUILD)
    target_compile_options(vorlane_juce PRIVATE -fno-sanitize=undefined)
endif()
