#pragma once

#include <cstdint>
#include <string>

// Full path of the running program's executable file, whole even beyond MAX_PATH.
std::string ExecutablePath();

// Offset of a code address from the start of the executable's image, as error boxes
// show it. An address outside the image, one in a DLL for instance, is returned as it is.
std::uintptr_t ImageOffsetOf(const void* address);
