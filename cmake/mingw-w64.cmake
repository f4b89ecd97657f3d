# Cross-build for Windows with Debian's mingw-w64 (POSIX thread model, for std::thread).
# Set VELKARO_WINDOWS_ARCH (i686 or x86_64) and VELKARO_WINDOWS_PREFIX (where
# scripts/windows_deps.sh installed the libraries) in the environment for the first run; the
# cache keeps them for later runs, and the environment hands them to CMake's test compiles.
foreach(setting VELKARO_WINDOWS_ARCH VELKARO_WINDOWS_PREFIX)
  if(DEFINED ENV{${setting}})
    set(${setting} "$ENV{${setting}}" CACHE STRING "" FORCE)
  endif()
  set(ENV{${setting}} "${${setting}}")
endforeach()
if(NOT VELKARO_WINDOWS_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "VELKARO_WINDOWS_ARCH must be i686 or x86_64")
endif()
set(triplet ${VELKARO_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VELKARO_WINDOWS_ARCH})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_AR ${triplet}-ar)
set(CMAKE_RANLIB ${triplet}-ranlib)

# The 32-bit build computes floats in SSE registers as the 64-bit builds do, so that both
# round alike and give the same pixels (the x87 unit keeps excess precision).
if(VELKARO_WINDOWS_ARCH STREQUAL "i686")
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${VELKARO_WINDOWS_PREFIX})
# pkg-config answers for the Windows libraries, not the system's.
set(ENV{PKG_CONFIG_LIBDIR} ${VELKARO_WINDOWS_PREFIX}/lib/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first: the DLL and the tool are single files.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# Debian's mingw zlib also ships an import library whose name ends in .a as well.
set(ZLIB_LIBRARY /usr/${triplet}/lib/libz.a CACHE FILEPATH "static zlib")
set(ZLIB_INCLUDE_DIR /usr/${triplet}/include CACHE PATH "zlib headers")
# Tests run under Debian's wine, which loads 32-bit and 64-bit programs alike.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
