# What both Windows cross-builds share; the per-architecture files set
# OVX_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR, then include this.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: the default win32 one of this GCC has no std::mutex.
set(CMAKE_C_COMPILER ${OVX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${OVX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OVX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and the thread library go into each module, so the
# DLLs need nothing beyond the system's own DLLs (and each other).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# zlib from libz-mingw-w64-dev: the static archive, not the import library of
# a zlib1.dll that no Windows system has.
set(ZLIB_USE_STATIC_LIBS ON)

# This GCC reports overlaps that cannot happen when it inlines std::string
# concatenation (GCC bug 105651); the native builds keep the check.
set(CMAKE_CXX_FLAGS_INIT "${OVX_MINGW_CXX_FLAGS} -Wno-restrict")
set(CMAKE_C_FLAGS_INIT "${OVX_MINGW_C_FLAGS}")
