# Writes a program that does nothing but import every function the tool imports, from
# the tool's import table: the floor of the tool's start-up (loading and binding the
# same system DLLs), kept in step with the tool by construction.
#   cmake -DOBJDUMP=<objdump> -DTOOL=<exe> -DOUTPUT=<file.cpp> -P GenerateEmptyImports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${TOOL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${TOOL} failed")
endif()

string(REPLACE "\n" ";" lines "${dump}")
set(dll "")
set(declarations "")
set(references "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    set(dll "${CMAKE_MATCH_1}")
    string(APPEND references "    // ${dll}\n")
  elseif(line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([A-Za-z_][A-Za-z0-9_@]*)$" AND NOT dll STREQUAL "")
    # The import slot of each function: referring to it is what makes the linker import it.
    set(name "${CMAKE_MATCH_1}")
    string(APPEND declarations "extern \"C\" void* __imp_${name};\n")
    string(APPEND references "    &__imp_${name},\n")
  elseif(line MATCHES "^$")
    set(dll "")
  endif()
endforeach()

file(WRITE ${OUTPUT}.new "// Generated from the import table of ${TOOL}.
#include <windows.h>

${declarations}
void* volatile g_imports[] = {
${references}};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
