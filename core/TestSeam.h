#pragma once
// The one way a test reaches into a module: the calls and observers it lets tests
// replace sit in one table (`Calls`), read through one atomic pointer whose default is
// the system's table. The table's type and the seam's accessor are declared in the
// module's testing header (`<Module>Testing.h`; a room may hold more than one, as menus/
// holds GlobalImages' and XPMenuItem's), which no product file outside the room
// includes; tests replace the table only through `ScopedSeamOverride`, which puts back
// the table that was in force before it (overrides nest) on every path, a failed
// assertion's early return included.
//
// Every seam is named the same way, after its testing header <Module>Testing.h:
// - the accessor is <Module>Seam(), and the table's type <Module>Calls;
// - a member that stands for one system call bears that call's name, spelt as Win32
//   spells it (ProcessIdToSessionId, ImageList_Create), so that its documentation is
//   one search away;
// - any other member is a hook of ours, named in the same case for what it tells or
//   answers (Created, System).
//
// Every seam has the same shape, one that GCC, clang and MSVC all take, in the module's
// own .cpp file:
//
//   namespace {
//   const Calls kSystemCalls = {...};
//   constinit TestSeam<Calls> g_seam(kSystemCalls);
//   }  // namespace
//   TestSeam<Calls>& ModuleSeam() { return g_seam; }
//
// The seam holds only the table's address, a constant on every compiler, so it is always
// constant-initialised (its constructor is consteval). The table is constant-initialised
// where its entries are constants. A DLL import's address is not one for clang or MSVC
// (they read it from the import table at load time; GCC takes the import's stub), so a
// table that holds one is filled by dynamic initialisation, before main, and `constexpr`
// would not compile there. Nothing reads it before then: no static initialiser of the
// program calls product code (modules start from main, in the order of the module
// table), and the accessor lives in the table's file, so even a compiler that put off a
// file's initialisation until its first use would fill the table first. Not a local
// static filled on first call: the error report reads its seam on the failure path,
// where a first use would run a guarded initialisation.

#include <atomic>

template <class Calls>
class TestSeam {
public:
  explicit consteval TestSeam(const Calls& system) : system_(&system), current_(&system) {}
  TestSeam(const Calls&&) = delete;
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
  // The seam would keep the address of a table that is gone at the end of the statement.
  ScopedSeamOverride(TestSeam<Calls>& seam, const Calls&& calls) = delete;
  ~ScopedSeamOverride() { seam_.Exchange(previous_); }
  ScopedSeamOverride(const ScopedSeamOverride&) = delete;
  ScopedSeamOverride& operator=(const ScopedSeamOverride&) = delete;

private:
  TestSeam<Calls>& seam_;
  const Calls* const previous_;
};
