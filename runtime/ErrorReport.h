#pragma once
// Where the run time's error boxes go. A person at the screen gets the box. A process on
// a window station that nobody sees (a service, a task run while nobody is logged on, a
// deployment agent running as SYSTEM, or what one of those starts), or anywhere in
// session 0, would wait for ever on a box that no one can answer, and its caller with it;
// there the box's text goes to the standard error handle that the caller gave, and the
// run goes on to its exit code.

#include <windows.h>

#include <optional>
#include <string>

// Shows `text` in a message box with `caption` and `type` where boxes are seen
// (BoxesAreSeenOn the process's window station and session). Elsewhere it shows nothing
// and writes `text` and CR LF to the process's standard error handle, when it has one
// that it can write (nothing otherwise). Returns once the box is closed, or the text is
// written or could not be.
void ReportError(const std::string& text, const char* caption, UINT type);

// False in session 0, whatever `station` says. In any other session, and where the session
// is not known (nullopt), false only when the flags of `station` can be read and lack
// WSF_VISIBLE: a station whose flags cannot be read counts as visible, and the box is then
// shown, as it always was.
bool BoxesAreSeenOn(HWINSTA station, std::optional<DWORD> session);
