#pragma once
// Readable answers in test failures.

#include <ostream>

#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {

inline void PrintTo(const Answer& answer, std::ostream* os) {
  *os << (answer.resolved ? "resolved " : "rejected ") << answer.json;
}

}  // namespace spinrok
