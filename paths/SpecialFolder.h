#pragma once
// Shell special folders by CSIDL number.

#include <string>

// The folder's file-system path, or "" when the shell has none. Never creates the
// folder.
std::string GetSpecialFolder(int csidl);
