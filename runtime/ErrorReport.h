#pragma once
// Where the run time's error boxes go. A person at the screen gets the box. Nobody can
// answer a box on a window station that nobody sees, or anywhere in session 0. The process
// would wait there for ever, and its caller with it. Such a process is, for one:
// - a service;
// - a task run while nobody is logged on;
// - a deployment agent running as SYSTEM;
// - what one of those starts.
// There the box's text goes to the standard error handle that the caller gave. The run
// then goes on to its exit code.

#include <windows.h>

#include <optional>
#include <string>

// Where boxes are seen (BoxesAreSeenOn the process's window station and session), shows
// `text` in a message box with `caption` and `type`. Elsewhere it shows nothing. It writes
// `text` and CR LF to the standard error handle instead, if the process has one that it
// can write. Returns once the box is closed, or once the text is written or could not be.
void ReportError(const std::string& text, const char* caption, UINT type);

// False in session 0, whatever `station` says. In any other session, or where the session
// is not known (nullopt), false only when the flags of `station` can be read and lack
// WSF_VISIBLE. A null station, or one whose flags cannot be read, counts as visible. The
// box is then shown, as it always was.
bool BoxesAreSeenOn(HWINSTA station, std::optional<DWORD> session);
