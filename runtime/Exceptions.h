#pragma once
// The one error hierarchy of the product. Every error carries its message, the class
// name that the run time's error box shows, and the code address it was raised from.
// Throw only through Raise<>, so that the address is recorded.
//
// Every error of ours is a std::exception, so one `catch (const std::exception&)` takes
// ours and the standard library's alike. Never write `catch (...)`: with the SEH-based
// unwinding of the x86_64 build it can also take hardware faults (an access violation),
// which must instead reach the run time's fault filter to get their exit code.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  virtual const char* ClassName() const { return "Exception"; }
  // Code address of the raise; null when thrown without Raise<>.
  const void* Address() const { return address_; }
  void SetAddress(const void* address) { address_ = address; }

private:
  std::string message_;
  const void* address_ = nullptr;
};

// NOLINTBEGIN(bugprone-macro-parentheses): a class's name and its base's, not values
#define RUNTIME_DECLARE_ERROR(Name, Base)                               \
  class Name : public Base {                                            \
  public:                                                               \
    using Base::Base;                                                   \
    const char* ClassName() const override { return #Name; }            \
  };
// NOLINTEND(bugprone-macro-parentheses)

RUNTIME_DECLARE_ERROR(EStreamError, Exception)
RUNTIME_DECLARE_ERROR(EFCreateError, EStreamError)
RUNTIME_DECLARE_ERROR(EFOpenError, EStreamError)
RUNTIME_DECLARE_ERROR(EWriteError, EStreamError)
RUNTIME_DECLARE_ERROR(EReadError, EStreamError)
RUNTIME_DECLARE_ERROR(EInvalidOperation, Exception)
RUNTIME_DECLARE_ERROR(ERegistryException, Exception)
RUNTIME_DECLARE_ERROR(EOutOfMemory, Exception)
RUNTIME_DECLARE_ERROR(EAccessViolation, Exception)
RUNTIME_DECLARE_ERROR(EOutOfResources, EOutOfMemory)
RUNTIME_DECLARE_ERROR(EListError, Exception)

#undef RUNTIME_DECLARE_ERROR

// Throws E(args...) stamped with the caller's code address. Never inlined: the return
// address must point into the function that raises. Standard C++ has no way to learn it:
// noinline and __builtin_return_address are GCC's and clang's (MSVC would spell them
// __declspec(noinline) and _ReturnAddress()).
template <class E, class... Args>
[[noreturn]] __attribute__((noinline)) void Raise(Args&&... args) {
  E error(std::forward<Args>(args)...);
  error.SetAddress(__builtin_return_address(0));
  throw error;  // NOLINT(misc-throw-by-value-catch-by-reference): stamped before it is thrown
}
