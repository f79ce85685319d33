/*
 * Checks two pieces of money arithmetic: adding a cash step to running totals, and dividing an
 * amount into whole shares. The first suite replays a list of steps on one totals object and
 * compares it with a copy from before each refused step, then with the expected end state. The
 * division tests take single shares from a table, then add up the shares of whole groups, so a
 * lost or doubled unit shows.
 */
#include "spinrok/domain/cash.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace spinrok {
namespace {

using enum CashKind;

struct Step {
  CashKind kind;
  std::int64_t amount;
  bool accepted;
};

struct CashCase {
  std::string name;
  std::vector<Step> steps;
  CashTotals totals;  // after every step
};

void PrintTo(const CashCase& c, std::ostream* os) { *os << c.name; }

class ApplyCashAmount : public testing::TestWithParam<CashCase> {};

TEST_P(ApplyCashAmount, KeepsTheLimitsAndLeavesTotalsAloneOnFailure) {
  CashTotals totals;
  for (const Step& step : GetParam().steps) {
    // Earlier accepted steps stay in this copy, so a refused step is compared with the running
    // state, not with empty totals.
    const CashTotals before = totals;
    const Check check = apply_cash_amount(totals, step.kind, step.amount);
    if (step.accepted) {
      EXPECT_TRUE(check.has_value()) << step.amount;
    } else {
      // A wrongly accepted step has no error to read, so the test stops here.
      ASSERT_FALSE(check.has_value()) << step.amount;
      EXPECT_EQ(check.error(), ValidationError::invalid_cash);
      EXPECT_EQ(totals, before);
    }
  }
  EXPECT_EQ(totals, GetParam().totals);
}

constexpr std::int64_t kMax = max_cash_amount;

// The expected totals stand in the order charge, discount, payment, refund. After a charge of 500
// and a discount of 100, another 401 would make 501 and is refused, while 400 lands exactly on the
// 500 charged and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCashAmount,
    testing::Values(
        CashCase{"zero", {{charge, 0, false}}, {}},
        CashCase{"negative", {{payment, -5, false}}, {}},
        CashCase{"over_limit", {{charge, kMax + 1, false}}, {}},
        CashCase{"int64_max", {{charge, std::numeric_limits<std::int64_t>::max(), false}}, {}},
        CashCase{"one_and_limit", {{charge, 1, true}, {payment, kMax, true}}, {1, 0, kMax, 0}},
        CashCase{"sum_over_limit", {{charge, kMax, true}, {charge, 1, false}}, {kMax, 0, 0, 0}},
        CashCase{
            "sum_reaches_limit", {{charge, kMax - 1, true}, {charge, 1, true}}, {kMax, 0, 0, 0}},
        CashCase{"discount_without_charge", {{discount, 100, false}}, {}},
        CashCase{"discount_covered_then_too_much",
                 {{charge, 500, true},
                  {discount, 100, true},
                  {discount, 401, false},
                  {discount, 400, true}},
                 {500, 500, 0, 0}},
        CashCase{"refund_over_payments",
                 {{payment, 300, true}, {refund, 301, false}, {refund, 300, true}},
                 {0, 0, 300, 300}},
        CashCase{"refund_not_covered_by_charge",
                 {{charge, 300, true}, {refund, 1, false}},
                 {300, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

struct DivideCase {
  std::int64_t amount;
  std::int64_t threshold;
  std::int64_t divisor;
  std::int64_t share;
};

// The threshold is a member's place counted from zero. 5 over 3 leaves a remainder of 2, so
// thresholds 0 and 1 get 2 and threshold 2 gets 1. Negative amounts mirror this.
TEST(DivideRounded, HandsRemainderUnitsToTheFirstMembers) {
  const DivideCase cases[] = {
      {1001, 0, 2, 501}, {1001, 1, 2, 500}, {-1001, 0, 2, -501}, {-1001, 1, 2, -500},
      {1000, 0, 2, 500}, {1000, 1, 2, 500}, {7, 0, 1, 7},        {0, 0, 2, 0},
      {5, 0, 3, 2},      {5, 1, 3, 2},      {5, 2, 3, 1},        {-5, 1, 3, -2},
      {1, 0, 2, 1},      {1, 1, 2, 0},      {-1, 0, 2, -1},
  };
  for (const DivideCase& c : cases) {
    EXPECT_EQ(divide_rounded(c.amount, c.threshold, c.divisor), c.share)
        << c.amount << " " << c.threshold << " " << c.divisor;
  }
}

TEST(DivideRounded, SharesAddUpToTheAmount) {
  const std::int64_t amounts[] = {-1'000'000'001,
                                  -7,
                                  -1,
                                  0,
                                  1,
                                  2,
                                  999'999'999,
                                  std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t amount : amounts) {
    for (std::int64_t members = 1; members <= 4; ++members) {
      std::int64_t rest = amount;
      for (std::int64_t position = 1; position <= members; ++position) {
        // For -7 over 4 the shares are -2, -2, -2 and -1.
        const auto share = divide_rounded(amount, position - 1, members);
        ASSERT_TRUE(share.has_value());
        // Counting down from the amount moves rest towards zero, so the int64 extremes do not
        // overflow.
        rest -= *share;
      }
      EXPECT_EQ(rest, 0) << amount << " over " << members;
    }
  }
}

TEST(DivideRounded, DivisorBelowOneGivesNothing) {
  EXPECT_EQ(divide_rounded(1000, 0, 0), std::nullopt);
  EXPECT_EQ(divide_rounded(1000, 0, -1), std::nullopt);
  // The smallest int64 divided by -1 does not fit in an int64, so the divisor has to be refused
  // before any division.
  EXPECT_EQ(divide_rounded(std::numeric_limits<std::int64_t>::min(), 0, -1), std::nullopt);
}

}  // namespace
}  // namespace spinrok
