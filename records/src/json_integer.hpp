#pragma once
// nlohmann's reader tells an integer from a floating-point number by errno
// after strtoull or strtoll. A signal handler that changes errno in between
// turns an integer such as `0` into the floating-point `0.0`, and a command
// would be refused for it. WebKit, whose JavaScript values live in the
// program's process too, stops a thread for its collector with such a signal:
// the handler returns from sigsuspend with EINTR and leaves it in errno. So a
// number that the reader reports as floating is read again from its text: one
// written as an integer that fits in `Integer` is that integer.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace spinrok {

template <class Integer>
std::optional<Integer> integer_literal(std::string_view text) {
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (text.empty() || failure != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace spinrok
