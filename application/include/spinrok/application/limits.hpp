#pragma once
// The money bounds that the use cases check before anything is read.
//
// Each bound is tested on the amount read as an unsigned 64-bit number, so a
// negative amount falls outside the same single comparison, and no step can
// overflow: the subtraction below happens in unsigned arithmetic, where it is
// defined for every input.

#include <cstdint>

namespace spinrok::application {

inline constexpr std::uint64_t max_fee_minor = 1'000'000'000;
inline constexpr std::uint64_t max_cash_amount_minor = 1'000'000'000;

// A category fee: 0..1,000,000,000.
constexpr bool fee_in_range(std::int64_t fee_minor) {
  return static_cast<std::uint64_t>(fee_minor) <= max_fee_minor;
}

// One cash amount: 1..1,000,000,000.
constexpr bool cash_amount_in_range(std::int64_t amount_minor) {
  return static_cast<std::uint64_t>(amount_minor) - 1u < max_cash_amount_minor;
}

}  // namespace spinrok::application
