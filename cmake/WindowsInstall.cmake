# The Windows program folder as `cmake --install` makes it: Lunetra.exe, the Qt plugins it loads
# (by their place in the folder; no import table names them), and every DLL that any of them
# imports, followed through the import tables, from the kit or the compiler's runtime. Windows'
# own DLLs stay out; everything is stripped; the licences go in licenses/, and everything is
# signed when a certificate is given. tools/windows-check-folder.sh checks the result, and CPack
# packs it as the zip (packaging/CMakeLists.txt).

# The import tables are read with the cross toolchain's objdump, at install time too.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${CMAKE_OBJDUMP}")

function(lunetra_windows_install target)
    install(CODE "
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM \"windows+pe\")
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL \"objdump\")
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
    install(TARGETS ${target} RUNTIME_DEPENDENCY_SET lunetra_dlls RUNTIME DESTINATION .)
    # The Windows platform, the JPEG reader, and the Vista style, without which widgets get Qt's
    # plain Windows 95 look.
    foreach(plugin QWindowsIntegrationPlugin:platforms QJpegPlugin:imageformats
            QWindowsVistaStylePlugin:styles)
        string(REPLACE ":" ";" parts ${plugin})
        list(GET parts 0 name)
        list(GET parts 1 folder)
        install(IMPORTED_RUNTIME_ARTIFACTS Qt6::${name} RUNTIME_DEPENDENCY_SET lunetra_dlls
            LIBRARY DESTINATION ${folder} RUNTIME DESTINATION ${folder})
    endforeach()

    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/windows/system-dlls.txt system_dlls
        REGEX "^[a-z0-9_]+$")
    # API sets are names the loader maps onto system DLLs; they have no file of their own.
    set(windows_own "^api-ms-win-" "^ext-ms-")
    foreach(dll IN LISTS system_dlls)
        list(APPEND windows_own "^${dll}\\.dll$")
    endforeach()
    # Qt's DLLs, then the compiler's runtime (libstdc++, libgcc_s) and winpthread.
    set(folders ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
    foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(REAL_PATH ${found} found)
        get_filename_component(folder ${found} DIRECTORY)
        list(APPEND folders ${folder})
    endforeach()
    # CMake looks the imported names up in lower case (Windows' names know no case), which on
    # this case-sensitive disk misses Qt6Core.dll: it searches a folder of lower-case links to
    # the DLLs, and installs each DLL under its own name.
    set(names ${CMAKE_BINARY_DIR}/windows-dll-names)
    file(REMOVE_RECURSE ${names})
    file(MAKE_DIRECTORY ${names})
    foreach(folder IN LISTS folders)
        file(GLOB dlls ${folder}/*.dll)
        foreach(dll IN LISTS dlls)
            get_filename_component(name ${dll} NAME)
            string(TOLOWER ${name} lower)
            if(NOT EXISTS ${names}/${lower})
                file(CREATE_LINK ${dll} ${names}/${lower} SYMBOLIC)
            endif()
        endforeach()
    endforeach()
    install(RUNTIME_DEPENDENCY_SET lunetra_dlls
        PRE_EXCLUDE_REGEXES ${windows_own}
        DIRECTORIES ${names}
        RUNTIME DESTINATION .)
    # Installed as a chain, the lower-case link beside the DLL of its own name: the link goes
    # (a Windows folder holds no links).
    install(CODE "
        file(GLOB installed \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(dll IN LISTS installed)
            if(IS_SYMLINK \"\${dll}\")
                file(REMOVE \"\${dll}\")
            endif()
        endforeach()")
    # Debian's libstdc++-6.dll alone carries 22 MB of debug information, and --strip strips only
    # the program.
    install(CODE "
        file(GLOB_RECURSE dlls \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(dll IN LISTS dlls)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${target}>\" COMMAND_ERROR_IS_FATAL ANY)")

    # The licences and notices of all it ships (the build fails on a DLL without one), then the
    # signatures, when a certificate is given: the zip, the installer and the MSI pack this.
    install(CODE "
        execute_process(COMMAND bash \"${PROJECT_SOURCE_DIR}/tools/windows-notices.sh\"
            \"\${CMAKE_INSTALL_PREFIX}\" \"${QT6_INSTALL_PREFIX}\" COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB_RECURSE binaries \"\${CMAKE_INSTALL_PREFIX}/*.exe\"
            \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
        execute_process(COMMAND bash \"${PROJECT_SOURCE_DIR}/tools/windows-sign.sh\" \${binaries}
            COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
