# Cross-compiling the Windows build on Debian with mingw-w64
# (package g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is one self-contained .exe: the C++ runtime and the thread
# library linked in, nothing needed beyond the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# On Linux the programs of this build (the tests, through ctest) run under
# Wine (packages wine, wine64), when it is there.
find_program(QUORL_WINE wine)
if(QUORL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORL_WINE}")
endif()
