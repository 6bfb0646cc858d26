# The clang toolchains' shared part: Debian's clang and lld, on the same mingw-w64
# headers and the same GCC 12 libstdc++ of the posix thread model as the GCC build: a
# second compiler over the same sources and run time, so that what one of them accepts
# and the other refuses shows up. The including file sets CMAKE_SYSTEM_PROCESSOR and
# mingw_triple.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${mingw_triple})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${mingw_triple})
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
# The scripts that read import tables parse GNU objdump's output, not llvm-objdump's.
set(CMAKE_OBJDUMP ${mingw_triple}-objdump)
set(CMAKE_SYSROOT /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# clang 14 does not find GCC's folder by itself (it cannot read the version "12-posix"),
# so it is named: libstdc++'s headers, and its libraries for the link.
set(mingw_gcc /usr/lib/gcc/${mingw_triple}/12-posix)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${mingw_gcc}/include/c++ ${mingw_gcc}/include/c++/${mingw_triple})
# lld, which takes the static libraries in any order; GNU ld would need them reordered.
# GCC's posix driver adds winpthreads itself; clang's does not.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${mingw_gcc} -lpthread")
