#pragma once
// Replacing a file without ever leaving it half-written: the new bytes go to a temporary
// file in the same folder, are flushed, and then take the target's place in one rename.
// On any failure the target keeps its old bytes and the temporary file is removed.

#include <cstddef>
#include <string>

#include "classlib/Handles.h"

class SafeFileWriter {
public:
  // Checks that the target can be replaced and creates the temporary file. Raises
  // EFCreateError "Cannot create file <target>" when the target is a directory, is
  // read-only, cannot be opened for writing (no access, held open by another process),
  // or the temporary file cannot be made.
  explicit SafeFileWriter(std::string targetPath);
  // Removes the temporary file unless Commit() succeeded.
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Raises EWriteError "Stream write error".
  void Write(const char* data, std::size_t size);
  // Flushes (EWriteError on failure) and renames over the target (EFCreateError).
  void Commit();

  // Where tests make one step fail, to show that the target survives each failure.
  enum class Step { CreateTemporary, Write, Flush, Replace };
  using FaultHook = bool (*)(Step step);
  static void SetFaultHookForTesting(FaultHook hook);

private:
  [[noreturn]] void FailCreate() const;

  std::string target_;
  std::string temporary_;
  FileHandle file_;
  bool committed_ = false;
};
