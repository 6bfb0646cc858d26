#pragma once
// What a run spends waiting out others' hold on a file and saving again over their
// writes: a virus scanner, an indexer or a backup that opens it for milliseconds, or the
// maker's application rewriting it. One budget covers the load, the save and every redo
// of the save after another program wrote the file: five pauses of 20 to 200 ms, about
// half a second in all, for holds, and eight redos, which wait for nothing.

class RetryBudget {
public:
  // Sleeps the next pause and answers true, or answers false once all are spent.
  bool Pause();
  // Answers true while a save may be made again on bytes another program just wrote.
  // It waits for nothing: that program has let go, and its next write is no less likely
  // after a pause than now.
  bool Redo();

private:
  unsigned pauses_ = 0;
  unsigned redos_ = 0;
};
