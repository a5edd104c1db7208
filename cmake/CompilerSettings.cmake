# Warnings and sanitizers for every target of the project.
if(MSVC)
    add_compile_options(/W4 /utf-8)
    if(LUNETRA_WERROR)
        add_compile_options(/WX)
    endif()
else()
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(LUNETRA_WERROR)
        add_compile_options(-Werror)
    endif()
endif()

if(LUNETRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
    # Wide Windows API and no min/max macros from <windows.h>.
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()
