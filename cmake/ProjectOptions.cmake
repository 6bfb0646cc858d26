# Settings shared by every target of ours (not by GoogleTest's).

# Warnings, as errors, on both compilers (GCC, and clang in preset win64-clang):
# - every target of ours (product, tests, benchmarks): -Wall -Wextra -Wpedantic -Wshadow;
# - the product's rooms besides (not tests/, bench/, fuzz/): -Wconversion and
#   -Wsign-conversion (a part of clang's -Wconversion, not of GCC's), -Wold-style-cast,
#   -Wcast-qual, -Wnon-virtual-dtor, -Woverloaded-virtual, -Wformat=2,
#   -Wimplicit-fallthrough, -Wundef, and a function defined with no declaration before it
#   (one that belongs in an unnamed namespace): GCC's -Wmissing-declarations, clang's
#   -Wmissing-prototypes.
# (The fuzz targets are a project of their own, fuzz/, with the first set.)
set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Werror)
set(PROJECT_PRODUCT_WARNINGS -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-qual -Wnon-virtual-dtor
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Wundef
    $<IF:$<CXX_COMPILER_ID:Clang>,-Wmissing-prototypes,-Wmissing-declarations>)

# project_target(<target>): our warnings, as errors, and the project root as include
# folder. (The static link of every Windows executable, which keeps its imports to
# Windows system DLLs, is set for all targets below, GoogleTest's too.)
function(project_target target)
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "^(tests|bench|fuzz)(/|$)")
    target_compile_options(${target} PRIVATE ${PROJECT_PRODUCT_WARNINGS})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  get_target_property(type ${target} TYPE)
  if(TARGET coverage_exit AND type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE coverage_exit)
  endif()
endfunction()

# The host tests under AddressSanitizer and UndefinedBehaviorSanitizer (preset
# host-sanitize), every target with them, GoogleTest included. Any finding ends the
# test. At -O1 a loop or store that only an optimiser may drop still runs, so a fault
# that Release hides (an endless empty loop, say) shows up here.
option(PROJECT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PROJECT_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "PROJECT_SANITIZE is for the native (host) build")
  endif()
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Line and branch coverage (presets host-coverage and win64-coverage, read by
# scripts/coverage): unoptimised, so that each line's count is its own, and without the
# benchmarks and fuzz targets, which measure nothing of the product's tests.
option(PROJECT_COVERAGE "Build with gcov's coverage counters" OFF)
if(PROJECT_COVERAGE)
  add_compile_options(-O0 --coverage)
  add_link_options(--coverage)
  if(WIN32)
    add_library(coverage_exit OBJECT ${CMAKE_CURRENT_LIST_DIR}/CoverageExit.cpp)
  endif()
endif()

if(WIN32)
  enable_language(RC)
  # ANSI Win32 API throughout: every path and text is an 8-bit string.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Reproducible executables: the same bytes from any folder at any time. No link time
  # stamp in the PE header, and no source or build folder in what the compiler embeds.
  add_link_options(-Wl,--no-insert-timestamp)
  # (Not in the coverage build: gcov finds the sources by the names compiled in.)
  if(NOT PROJECT_COVERAGE)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>
                        $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>)
  endif()
  # How this build's programs run here: the Wine loader, the build's own prefix and
  # any further environment (VAR=value list), written to <build>/wine.env for the
  # scripts that start them (scripts/wine-env.sh).
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(default_loader /usr/lib/wine/wine64)
  else()
    # This kernel cannot run 32-bit code: Debian's 32-bit Wine under qemu-i386, from a
    # private root that the first Wine process of the build makes (scripts/wine32-root.sh).
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine32-root.sh --loader
                    OUTPUT_VARIABLE default_loader OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # A cached loader that is not there (the 32-bit build's default was once a system
  # wine32) gives way to the default.
  if(DEFINED CACHE{WINE_LOADER} AND NOT EXISTS "${WINE_LOADER}" AND NOT WINE_LOADER STREQUAL default_loader)
    unset(WINE_LOADER CACHE)
  endif()
  set(WINE_LOADER ${default_loader} CACHE FILEPATH "Wine loader that runs this build's programs")
  set(WINE_SERVER "" CACHE FILEPATH "wineserver of that Wine (empty: the one on PATH)")
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of this build's tests")
  set(WINE_ENVIRONMENT "" CACHE STRING "Further VAR=value settings for that Wine (a list)")
  set(wine_env "WINEPREFIX='${WINE_PREFIX}'\nWINELOADER='${WINE_LOADER}'\n")
  if(WINE_SERVER)
    string(APPEND wine_env "WINESERVER='${WINE_SERVER}'\n")
  endif()
  foreach(setting IN LISTS WINE_ENVIRONMENT)
    string(REGEX REPLACE "=(.*)" "='\\1'" setting "${setting}")
    string(APPEND wine_env "${setting}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine.env CONTENT "${wine_env}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR})
endif()

# packaging_test(<executable> <label>): checks in every Windows build, the 32-bit one
# included, that the program ships as it must (system DLL imports only, GUI subsystem,
# asInvoker manifest, VERSIONINFO).
function(packaging_test target label)
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${target}_packaging
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-executable.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>)
  set_tests_properties(${target}_packaging PROPERTIES LABELS "${label};packaging")
endfunction()
