#pragma once
// A fresh folder in the prefix's temporary folder for one test, removed with everything
// in it afterwards.

#include <string>

class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without a trailing backslash.
  const std::string& Path() const { return path_; }
  // Path() + "\" + relative
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }
  // Makes the folder `relative` with its parents and gives its path.
  std::string MakeFolder(const std::string& relative) const;
  // Writes a file, making its folder first, and gives its path.
  std::string MakeFile(const std::string& relative, const std::string& bytes) const;

private:
  std::string path_;
};
