# Cross-building for 64-bit Windows with Debian's clang and lld (make
# windows), on the runtime of MinGW-w64's GCC with POSIX threads: its C++
# library (which has std::thread), its headers and winpthreads. Clang does
# not find that GCC by itself, so its newest *-posix folder is named here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)

file(GLOB mingw_gcc_dirs /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
if(NOT mingw_gcc_dirs)
  message(FATAL_ERROR "No MinGW-w64 GCC with POSIX threads in /usr/lib/gcc/x86_64-w64-mingw32 "
                      "(apt-get install g++-mingw-w64-x86-64-posix)")
endif()
list(SORT mingw_gcc_dirs COMPARE NATURAL)
list(GET mingw_gcc_dirs -1 mingw_gcc_dir)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${mingw_gcc_dir}/include/c++ \
-isystem ${mingw_gcc_dir}/include/c++/x86_64-w64-mingw32 -isystem ${mingw_gcc_dir}/include/c++/backward")
# lld links the static runtimes in any order, winpthreads among them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${mingw_gcc_dir}")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lpthread" CACHE STRING "Libraries every program links")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
