// Which window stations get the run time's error boxes: only one whose flags can be read
// and lack WSF_VISIBLE goes without (GetUserObjectInformation, UOI_FLAGS; USEROBJECTFLAGS,
// https://learn.microsoft.com/en-us/windows/win32/api/winuser/ns-winuser-userobjectflags).
// What a program does there is tested end to end in tests/app.

#include <gtest/gtest.h>
#include <windows.h>

#include "handles/KernelHandles.h"
#include "runtime/ErrorReport.h"

TEST(ErrorReport, OnlyAStationKnownToBeInvisibleGoesWithoutBoxes) {
  const WindowStationHandle made(CreateWindowStationA(nullptr, 0, WINSTA_ALL_ACCESS, nullptr));
  ASSERT_TRUE(made);
  const KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  struct Case {
    const char* name;
    HWINSTA station;
    bool seen;
  } const cases[] = {
      {"this process's station, the session's visible one", GetProcessWindowStation(), true},
      {"a station made here, never visible", made.get(), false},
      {"no station: the flags cannot be read", nullptr, true},
      {"a handle of another kind: the flags cannot be read", static_cast<HWINSTA>(event.get()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoxesAreSeenOn(c.station), c.seen);
  }
}
