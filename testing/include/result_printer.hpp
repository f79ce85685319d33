#pragma once
// How a failed comparison shows a result: a refusal by its code's name, a
// value that streams as its text, never the bytes of the whole object. Tests
// compare an answer that must be refused as
//   EXPECT_EQ(answer, std::unexpected(ErrorCode::not_found));
// which fails, and does not crash, when the answer holds a value: reading
// `answer.error()` of a value reads the value's bytes as an error.

#include <gtest/gtest.h>

#include <expected>
#include <ostream>
#include <type_traits>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

inline void PrintTo(ErrorCode code, std::ostream* os) { *os << error_code_name(code); }

template <class E>
void PrintTo(const std::unexpected<E>& refusal, std::ostream* os) {
  *os << "refused: " << testing::PrintToString(refusal.error());
}

template <class T, class E>
void PrintTo(const std::expected<T, E>& result, std::ostream* os) {
  if (!result) {
    *os << "refused: " << testing::PrintToString(result.error());
  } else if constexpr (std::is_void_v<T>) {
    *os << "done";
  } else if constexpr (requires(std::ostream& out, const T& value) { out << value; }) {
    *os << testing::PrintToString(*result);
  } else {
    *os << "a value";  // a record's bytes would tell nothing
  }
}

}  // namespace spinrok
