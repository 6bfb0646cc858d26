# Settings shared by every target of ours (not by GoogleTest's).

# project_target(<target>): our warning level, and on Windows a static link so that
# executables import nothing but Windows system DLLs.
function(project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

if(WIN32)
  enable_language(RC)
  # ANSI Win32 API throughout: every path and text is an 8-bit string.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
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
