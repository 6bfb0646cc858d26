#include "runtime/ErrorBox.h"

#include <windows.h>

#include <new>

#include "runtime/ErrorReport.h"
#include "runtime/ErrorText.h"
#include "runtime/Exceptions.h"
#include "runtime/ExecutablePath.h"

void ShowApplicationError(const std::string& className, const std::string& message,
                          const void* address) {
  const std::string text = FormatApplicationError(className, FileNameOfPath(ExecutablePath()),
                                                  ImageOffsetOf(address), message);
  ReportError(text, kApplicationErrorCaption, MB_OK | MB_ICONSTOP);
}

void ShowApplicationError(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Exception*>(&error))
    ShowApplicationError(ours->ClassName(), ours->Message(), ours->Address());
  else if (dynamic_cast<const std::bad_alloc*>(&error))
    ShowApplicationError("EOutOfMemory", "Out of memory", nullptr);
  else
    ShowApplicationError("Exception", error.what(), nullptr);
}
