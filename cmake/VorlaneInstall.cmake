# `cmake --install build` puts the instrument where hosts and desktops look.
#
# With no prefix chosen the install is for the current user: the VST3 bundle
# in ~/.vst3, the LV2 bundle in ~/.lv2, the standalone application in
# ~/.local/bin with its menu entry and icon under ~/.local/share, the factory
# sounds as .vstpreset files in ~/.vst3/presets/<company>/<product>. With a
# prefix (-DCMAKE_INSTALL_PREFIX=/usr/local at configure time, or
# `cmake --install build --prefix /usr/local`) the bundles go to
# <prefix>/lib/vst3 and <prefix>/lib/lv2 and the presets to
# <prefix>/share/vst3/presets, where hosts look system-wide. The LV2 presets
# travel inside their bundle.
# DESTDIR is honoured for packaging.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

set(VORLANE_VST3_BUNDLE_DIR "$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:VorlaneMerva_VST3>>>")
set(VORLANE_LV2_BUNDLE_DIR "$<TARGET_FILE_DIR:VorlaneMerva_LV2>")
set(VORLANE_DESKTOP_TEMPLATE "${PROJECT_SOURCE_DIR}/resources/vorlane-merva.desktop.in")
set(VORLANE_ICON "${PROJECT_SOURCE_DIR}/resources/vorlane-merva.svg")

# Worked out when installing, so that --prefix given to `cmake --install`
# chooses between the user's folders and a system-wide layout.
install(CODE [[
    set(home "$ENV{HOME}")
    if(home AND CMAKE_INSTALL_PREFIX STREQUAL "${home}/.local")
        set(vst3_dir "${home}/.vst3")
        set(lv2_dir "${home}/.lv2")
        set(vst3_presets_dir "${home}/.vst3/presets")
    else()
        set(vst3_dir "${CMAKE_INSTALL_PREFIX}/lib/vst3")
        set(lv2_dir "${CMAKE_INSTALL_PREFIX}/lib/lv2")
        set(vst3_presets_dir "${CMAKE_INSTALL_PREFIX}/share/vst3/presets")
    endif()
    set(bin_dir "${CMAKE_INSTALL_PREFIX}/bin")
    set(share_dir "${CMAKE_INSTALL_PREFIX}/share")

    # A bundle is replaced whole: nothing of an older version stays inside it.
    foreach(old IN ITEMS "${vst3_dir}/Vorlane Merva.vst3" "${lv2_dir}/Vorlane Merva.lv2")
        file(REMOVE_RECURSE "$ENV{DESTDIR}${old}")
    endforeach()
]])

install(CODE "
    file(INSTALL \"${VORLANE_VST3_BUNDLE_DIR}\" DESTINATION \"\${vst3_dir}\" USE_SOURCE_PERMISSIONS)
    file(INSTALL \"${VORLANE_LV2_BUNDLE_DIR}\" DESTINATION \"\${lv2_dir}\" USE_SOURCE_PERMISSIONS)
    # Hosts save the user's own presets into the same folder: the factory
    # files are replaced one by one, nothing else there is touched.
    file(INSTALL \"${VORLANE_VST3_PRESETS}/\" DESTINATION \"\${vst3_presets_dir}/Dovik Audio/Vorlane Merva\"
         FILES_MATCHING PATTERN \"*.vstpreset\")
    file(INSTALL \"$<TARGET_FILE:VorlaneMerva_Standalone>\" DESTINATION \"\${bin_dir}\" USE_SOURCE_PERMISSIONS
         RENAME vorlane-merva)

    # The menu entry names the installed program by its full path: a desktop
    # session does not always have ~/.local/bin on its PATH.
    # Written in place (not through the build folder, which a root install
    # would leave with a file the user can no longer replace).
    set(VORLANE_EXECUTABLE \"\${bin_dir}/vorlane-merva\")
    set(desktop_entry \"\${share_dir}/applications/vorlane-merva.desktop\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${desktop_entry}\")
    configure_file(\"${VORLANE_DESKTOP_TEMPLATE}\" \"\$ENV{DESTDIR}\${desktop_entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${desktop_entry}\")
    file(INSTALL \"${VORLANE_ICON}\" DESTINATION \"\${share_dir}/icons/hicolor/scalable/apps\")
")
