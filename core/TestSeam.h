#pragma once
// The one way a test reaches into a module. The calls and observers that tests may
// replace sit in one table (`Calls`). The module reads it through one atomic pointer,
// whose default is the system's table.
//
// The module's testing header (`<Module>Testing.h`) declares the table's type and the
// seam's accessor. No product file outside the room includes it. A room may hold more
// than one, as menus/ holds GlobalImages' and XPMenuItem's.
//
// Tests replace the table only through `ScopedSeamOverride`. It puts back the table that
// was in force before it on every path, a failed assertion's early return included. So
// overrides nest.
//
// Every seam is named the same way, after its testing header <Module>Testing.h:
// - the accessor is <Module>Seam(), and the table's type <Module>Calls;
// - a member that stands for one system call bears that call's name, spelt as Win32
//   spells it (ProcessIdToSessionId, ImageList_Create). Its documentation is then one
//   search away;
// - any other member is a hook of ours, named in the same case for what it tells or
//   answers (Created, System).
//
// Every seam has the same shape, in the module's own .cpp file. GCC, clang and MSVC all
// take it:
//
//   namespace {
//   const Calls kSystemCalls = {...};
//   constinit TestSeam<Calls> g_seam(kSystemCalls);
//   }  // namespace
//   TestSeam<Calls>& ModuleSeam() { return g_seam; }
//
// The seam holds only the table's address, a constant on every compiler. So the seam is
// always constant-initialised: its constructor is consteval. The table is
// constant-initialised where its entries are constants.
//
// A DLL import's address is not a constant for clang or MSVC. They read it from the import
// table at load time; GCC takes the import's stub. A table that holds one is therefore
// filled by dynamic initialisation, before main, and `constexpr` would not compile there.
// Nothing reads the table before then:
// - no static initialiser of the program calls product code. Modules start from main, in
//   the order of the module table;
// - the accessor lives in the table's file. Even a compiler that put off a file's
//   initialisation until its first use would fill the table first.
//
// Why not a local static, filled on first call: the error report reads its seam on the
// failure path, where a first use would run a guarded initialisation.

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
