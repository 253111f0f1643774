# Cross-builds the Windows DLLs with Debian's mingw-w64 (i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OVX_MINGW_TRIPLET i686-w64-mingw32)
# SSE arithmetic instead of the x87 unit's extended precision, so that every
# float result (normals, printed numbers) has the same bits as on x86_64.
set(OVX_MINGW_C_FLAGS "-msse2 -mfpmath=sse")
set(OVX_MINGW_CXX_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
