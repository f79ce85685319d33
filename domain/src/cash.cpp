#include "spinrok/domain/cash.hpp"

namespace spinrok {

Check apply_cash_amount(CashTotals& totals, CashKind kind, std::int64_t amount) {
  const auto invalid = std::unexpected(ValidationError::invalid_cash);
  if (amount < 1 || amount > max_cash_amount) return invalid;

  CashTotals next = totals;
  std::int64_t* sum = nullptr;
  switch (kind) {
    case CashKind::charge:
      sum = &next.charge;
      break;
    case CashKind::discount:
      sum = &next.discount;
      break;
    case CashKind::payment:
      sum = &next.payment;
      break;
    case CashKind::refund:
      sum = &next.refund;
      break;
  }
  if (sum == nullptr) return invalid;
  // Written as a subtraction so that a damaged stored sum cannot overflow it.
  if (*sum > max_cash_amount - amount) return invalid;
  *sum += amount;
  if (next.discount > next.charge || next.refund > next.payment) return invalid;

  totals = next;
  return {};
}

std::optional<std::int64_t> divide_rounded(std::int64_t amount, std::int64_t threshold,
                                           std::int64_t divisor) {
  if (divisor < 1) return std::nullopt;
  const std::int64_t quotient = amount / divisor;
  const std::int64_t remainder = amount % divisor;  // carries the sign of amount
  const std::int64_t magnitude = remainder < 0 ? -remainder : remainder;
  // An exact division has nothing to hand out, whatever the threshold.
  if (remainder == 0 || magnitude <= threshold) return quotient;
  return amount > 0 ? quotient + 1 : quotient - 1;
}

}  // namespace spinrok
