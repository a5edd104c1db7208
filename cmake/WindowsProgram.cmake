# Makes a target the Windows program users start: Lunetra.exe, a GUI program (no console window),
# with its icon, version details and manifest compiled in.
set(LUNETRA_PUBLISHER "The Lunetra developers")

function(lunetra_windows_program target)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/windows)

    # The .ico holds the sizes Explorer and the title bar ask for, from the PNGs rendered of
    # packaging/lunetra.svg for the window (LUNETRA_ICON_FOLDER).
    find_program(LUNETRA_IMAGEMAGICK convert REQUIRED)
    set(LUNETRA_ICO ${out}/lunetra.ico)
    set(pngs)
    foreach(size 16 24 32 48 256)
        list(APPEND pngs ${LUNETRA_ICON_FOLDER}/${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${LUNETRA_ICO}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        COMMAND ${LUNETRA_IMAGEMAGICK} ${pngs} ${LUNETRA_ICO}
        DEPENDS ${pngs}
        COMMENT "Making lunetra.ico"
        VERBATIM)

    set(LUNETRA_MANIFEST ${out}/lunetra.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lunetra.manifest.in ${LUNETRA_MANIFEST}
        @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lunetra.rc.in ${out}/lunetra.rc @ONLY)
    # windres reads the icon and the manifest itself; CMake does not see them as inputs.
    set_source_files_properties(${out}/lunetra.rc PROPERTIES
        OBJECT_DEPENDS "${LUNETRA_ICO};${LUNETRA_MANIFEST}")

    target_sources(${target} PRIVATE ${out}/lunetra.rc)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME Lunetra)
endfunction()
