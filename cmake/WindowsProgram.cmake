# Makes a target the Windows program users start: Lunetra.exe, a GUI program (no console window),
# with its icon, version details and manifest compiled in.
set(LUNETRA_PUBLISHER "The Lunetra developers")

function(lunetra_windows_program target)
    set(packaging ${PROJECT_SOURCE_DIR}/packaging)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/windows)

    # The icon is drawn once, as SVG, and rendered at the sizes Explorer and the title bar ask for.
    find_program(LUNETRA_RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(LUNETRA_IMAGEMAGICK convert REQUIRED)
    set(LUNETRA_ICO ${out}/lunetra.ico)
    set(pngs)
    set(render)
    foreach(size 16 24 32 48 256)
        list(APPEND pngs ${out}/lunetra-${size}.png)
        list(APPEND render COMMAND ${LUNETRA_RSVG_CONVERT} -w ${size} -h ${size}
             -o ${out}/lunetra-${size}.png ${packaging}/lunetra.svg)
    endforeach()
    add_custom_command(OUTPUT ${LUNETRA_ICO}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        ${render}
        COMMAND ${LUNETRA_IMAGEMAGICK} ${pngs} ${LUNETRA_ICO}
        DEPENDS ${packaging}/lunetra.svg
        COMMENT "Rendering lunetra.ico"
        VERBATIM)

    set(LUNETRA_MANIFEST ${out}/lunetra.manifest)
    configure_file(${packaging}/windows/lunetra.manifest.in ${LUNETRA_MANIFEST} @ONLY)
    configure_file(${packaging}/windows/lunetra.rc.in ${out}/lunetra.rc @ONLY)
    # windres reads the icon and the manifest itself; CMake does not see them as inputs.
    set_source_files_properties(${out}/lunetra.rc PROPERTIES
        OBJECT_DEPENDS "${LUNETRA_ICO};${LUNETRA_MANIFEST}")

    target_sources(${target} PRIVATE ${out}/lunetra.rc)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME Lunetra)
endfunction()
