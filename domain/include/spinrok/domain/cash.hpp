#pragma once
// Cash totals of one entry and the rounded division of an amount into shares.

#include <cstdint>
#include <optional>

#include "spinrok/domain/rules.hpp"

namespace spinrok {

enum class CashKind : std::uint8_t { charge, discount, payment, refund };

struct CashTotals {
  std::int64_t charge = 0;
  std::int64_t discount = 0;
  std::int64_t payment = 0;
  std::int64_t refund = 0;
  friend bool operator==(const CashTotals&, const CashTotals&) = default;
};

inline constexpr std::int64_t max_cash_amount = 1'000'000'000;

// Adds one record to the totals, or answers invalid_cash and leaves them as
// they were.
Check apply_cash_amount(CashTotals& totals, CashKind kind, std::int64_t amount);

// The share of `amount` for the member whose position minus one is
// `threshold`, among `divisor` members; the shares of all members add up to
// the amount. Empty for a divisor below 1, which only a damaged database can
// produce.
std::optional<std::int64_t> divide_rounded(std::int64_t amount, std::int64_t threshold,
                                           std::int64_t divisor);

}  // namespace spinrok
