# The release archive: `cmake --build <build> --target package` makes a ZIP of the tool,
# its usage and exit codes, and the SHA-256 of the executable.
install(TARGETS ResetPendingUpdate RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/app/ResetPendingUpdate.txt DESTINATION .)
# The checksum of the installed copy, in sha256sum's format.
install(CODE [[
  set(exe "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/ResetPendingUpdate.exe")
  file(SHA256 "${exe}" sha256)
  file(WRITE "${exe}.sha256" "${sha256}  ResetPendingUpdate.exe\n")
]])

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(release_platform win32)
else()
  set(release_platform win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ResetPendingUpdate)
set(CPACK_PACKAGE_VENDOR Tallowmere)
set(CPACK_PACKAGE_FILE_NAME ResetPendingUpdate-${PROJECT_VERSION}-${release_platform})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
