#include "filereplace/SaveSteps.h"

#include "filereplace/FileReplaceTesting.h"
#include "runtime/Exceptions.h"

namespace filereplace::steps {

DWORD InjectedFault(Step step) { return Seam()->fault(step); }

void Tell(Route route) { Seam()->route(route); }

void FailWrite() { Raise<EWriteError>("Stream write error"); }

void WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (Attempt(Step::Write, [&] { return Seam()->write(file, data, piece, &written, nullptr); }) ||
        written != piece)
      FailWrite();
    data += piece;
    size -= piece;
  }
}

void Flush(HANDLE file) {
  if (Attempt(Step::Flush, [&] { return FlushFileBuffers(file); })) FailWrite();
}

void DeleteThrough(FileHandle& file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
  file.reset();
}

}  // namespace filereplace::steps
