# What the two mingw-w64 toolchain files share; each sets _qv_triplet first.

# The -posix variants: the win32-thread GCC has no std::thread / std::mutex.
set(CMAKE_C_COMPILER ${_qv_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_qv_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_qv_triplet}-windres)

# Static third-party libraries built by scripts/build_deps.sh.
if(NOT "$ENV{QV_CACHE}" STREQUAL "")
  set(_qv_cache "$ENV{QV_CACHE}")
else()
  set(_qv_cache /var/cache/qvengine)
endif()
set(QV_DEPS_PREFIX "${_qv_cache}/deps/${_qv_triplet}" CACHE PATH "Prefix of the cross-built dependencies")
# try_compile() projects re-read this file without our cache; keep their prefix the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_qv_triplet} "${QV_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${QV_DEPS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Otherwise FindZLIB picks libz.dll.a and the exe needs zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
