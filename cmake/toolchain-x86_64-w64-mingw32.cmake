# Cross-compiling for x86_64 Windows with mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_qv_triplet x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/mingw_toolchain_common.cmake)
