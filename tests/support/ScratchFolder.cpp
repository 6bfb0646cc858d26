#include "tests/support/ScratchFolder.h"

#include <windows.h>

#include <atomic>

#include "tests/support/TestFiles.h"

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  path_ = std::string(temp) + "rpu-scratch-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(counter++);
  RemoveTree(path_);
  MakeFolders(path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::string ScratchFolder::MakeFolder(const std::string& relative) const {
  const std::string folder = *this / relative;
  MakeFolders(folder);
  return folder;
}

std::string ScratchFolder::MakeFile(const std::string& relative, const std::string& bytes) const {
  const std::string file = *this / relative;
  MakeFolders(file.substr(0, file.rfind('\\')));
  WriteBytes(file, bytes);
  return file;
}
