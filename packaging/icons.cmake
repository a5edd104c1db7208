# Lunetra's icon in the sizes desktops use, drawn from packaging/lunetra.svg at build time.
# lunetra_icon_pngs(<target>) renders them into <target>'s binary folder and embeds them in it as
# the resources :/icons/<size>.png; LUNETRA_ICON_SIZES and LUNETRA_ICON_FOLDER say where they are.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(LUNETRA_ICON_SIZES 16 24 32 48 64 128 256)
set(LUNETRA_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/lunetra.svg)

function(lunetra_icon_pngs target)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons)
    set(pngs)
    foreach(size IN LISTS LUNETRA_ICON_SIZES)
        add_custom_command(OUTPUT ${folder}/${size}.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${LUNETRA_ICON_SVG} -o ${folder}/${size}.png
            DEPENDS ${LUNETRA_ICON_SVG}
            VERBATIM)
        list(APPEND pngs ${folder}/${size}.png)
    endforeach()
    qt_add_resources(${target} lunetra_icons PREFIX /icons BASE ${folder} FILES ${pngs})
    set(LUNETRA_ICON_FOLDER ${folder} PARENT_SCOPE)
endfunction()
