#pragma once
// A file that other programs write too: read it whole, then replace it with a text made
// from its newest bytes. What each route promises, and what stays open: docs/SAVING.md.
//
// - ReadSharedFile reads the file. It waits within the budget while another program
//   holds it for a moment.
// - ReplaceSharedFile asks `makeText` for the new text and puts it in the file's place.
//   Just before it replaces anything, it checks that the file still holds the bytes the
//   text was made from. If another program wrote the file meanwhile, it reads the newer
//   bytes and calls `makeText` again on them.
// - One RetryBudget covers the read and every redo of the replace.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The pauses and redos that one run may spend on a file that others hold or write:
// five pauses of 20 to 200 ms for holds, and eight redos, which wait for nothing.
class RetryBudget {
public:
  // Sleeps the next pause and answers true, or answers false once all are spent.
  bool Pause();
  // Answers true while a save may be made again on bytes another program just wrote.
  bool Redo();

private:
  unsigned pauses_ = 0;
  unsigned redos_ = 0;
};

// A file as one read found it.
struct FileContent {
  bool exists = false;
  std::string bytes;
  // The size and last write time, which tell cheaply that the file has changed since.
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;
};

// The text to be saved. The replace asks its size first, so that the in-place route can
// make room before it writes, then takes its pieces in order.
class NewText {
public:
  virtual std::uint64_t Size() const = 0;
  virtual void HandOutPieces(const std::function<void(std::string_view piece)>& take) const = 0;

protected:
  ~NewText() = default;
};

// Reads `path` whole. A missing file, or a directory of that name, reads as no file.
// Where the file is missing but an earlier save left a whole copy of it, that copy
// becomes the file first. Raises EFOpenError "Cannot open file <path>" when the file
// cannot be read: no access, 2 GiB or larger, or still held once the pauses are spent.
FileContent ReadSharedFile(const std::string& path, RetryBudget& budget);

// Makes the new text from the file's bytes, or from no file. The text must stay valid
// until the next call, or until the replace returns.
using MakeText = std::function<const NewText&(const FileContent& current)>;

// Replaces `path`, last read as `read`, with what `makeText` makes. Raises EFCreateError
// "Cannot create file <path>" when the file cannot be replaced, or when it still changes
// under the save once the budget is spent. Raises EWriteError "Stream write error" when
// writing or flushing fails.
void ReplaceSharedFile(const std::string& path, FileContent read, RetryBudget& budget, const MakeText& makeText);
