# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread, QThread and GoogleTest need). Programs link the C++ runtime as DLLs, as the Qt
# DLLs built with this file do: one runtime in the process, shipped beside the program. Test
# programs run under wine through the emulator setting.
#
# The Windows Qt kit keeps a copy of this file and loads it from its qt.toolchain.cmake, so it
# must stand alone: it may not include anything from the checkout.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages built for Windows beside the project (GoogleTest, Qt) are found through
# CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian installs the 64-bit loader outside PATH when the wine wrapper package is absent.
find_program(LUNETRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LUNETRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${LUNETRA_WINE}")
endif()
