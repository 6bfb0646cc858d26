#pragma once
// The one way a test reaches into a module: the calls and observers a module lets tests
// replace sit in one table (`Calls`), read through one atomic pointer whose default is
// the system's table. The table's type and the seam are declared in the module's testing
// header (`<Module>Testing.h`, beside the module's own header; a room may hold several),
// which no product file outside the room includes; tests replace the table only through
// `ScopedSeamOverride`, which puts back the table that was in force before it (overrides
// nest) on every path, a failed assertion's early return included.

#include <atomic>

template <class Calls>
class TestSeam {
public:
  explicit constexpr TestSeam(const Calls& system) : system_(&system), current_(&system) {}
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

  // The table in force: the system's unless a test replaced it.
  const Calls& operator*() const { return *current_.load(std::memory_order_acquire); }
  const Calls* operator->() const { return current_.load(std::memory_order_acquire); }
  const Calls& System() const { return *system_; }

private:
  template <class>
  friend class ScopedSeamOverride;
  const Calls* Exchange(const Calls* calls) { return current_.exchange(calls, std::memory_order_acq_rel); }

  const Calls* const system_;
  std::atomic<const Calls*> current_;
};

template <class Calls>
class ScopedSeamOverride {
public:
  ScopedSeamOverride(TestSeam<Calls>& seam, const Calls& calls) : seam_(seam), previous_(seam.Exchange(&calls)) {}
  ~ScopedSeamOverride() { seam_.Exchange(previous_); }
  ScopedSeamOverride(const ScopedSeamOverride&) = delete;
  ScopedSeamOverride& operator=(const ScopedSeamOverride&) = delete;

private:
  TestSeam<Calls>& seam_;
  const Calls* const previous_;
};
