# Warnings for the project's own code (the JUCE modules keep their own settings).
add_library(vorlane_warnings INTERFACE)
target_compile_options(vorlane_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)
