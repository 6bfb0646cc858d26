#pragma once
// The pauses a run spends waiting out others' moment's hold on a file: a virus scanner,
// an indexer or a backup that opens it for milliseconds, or the maker's application
// rewriting it. One budget covers the load, the save and every redo of the save after
// another program wrote the file, so that a run never waits longer than about half a
// second in all.

class RetryBudget {
public:
  // Sleeps the next pause and answers true, or answers false once all are spent.
  bool Pause();

private:
  unsigned next_ = 0;
};
