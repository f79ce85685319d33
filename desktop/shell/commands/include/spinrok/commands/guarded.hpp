#pragma once
// Shared state behind a lock that remembers an abnormal end.
//
// A holder that ends by exception may have left the value half changed, so
// from then on the value is never handed out again: every later use answers
// `storage`, for as long as the program runs. This is the rule the front end
// relies on: after such a failure no command works on doubtful data.

#include <concepts>
#include <expected>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

template <class R>
concept CodeResult =
    requires { typename R::value_type; } && std::same_as<R, std::expected<typename R::value_type, ErrorCode>>;

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `work(value)` while holding the lock and answers what it answers.
  // A poisoned lock answers `storage` without running it. When `work` throws,
  // the lock is poisoned for good, released, and the exception goes on.
  template <class F>
    requires CodeResult<std::invoke_result_t<F, T&>>
  std::invoke_result_t<F, T&> with(F&& work) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(ErrorCode::storage);
    try {
      return std::invoke(std::forward<F>(work), value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace spinrok
