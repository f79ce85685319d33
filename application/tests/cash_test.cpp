#include "spinrok/application/cash.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "use_case_fixture.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

class CashUseCase : public UseCaseTest {
 protected:
  CashUseCase() { entry = register_players(category(1, "Seniori"), 1, 1).at(0).id; }

  std::expected<void, ErrorCode> record(std::uint64_t n, std::int64_t amount, std::string note = "",
                                        CashKind kind = CashKind::charge) {
    CashRecord cash;
    cash.id = counting_ids(7'000 + n)();
    cash.entry_id = entry;
    cash.kind = kind;
    cash.amount_minor = amount;
    cash.note = std::move(note);
    cash.created_at = "ignored";
    return record_cash(store, kTestTournament, cash);
  }

  Uuid entry;
};

TEST_F(CashUseCase, AmountsFromOneToAThousandMillion) {
  for (std::int64_t amount :
       {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1'000'000'001},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(record(1, amount), std::unexpected(ErrorCode::invalid_cash)) << amount;
  }
  EXPECT_TRUE(record(2, 1).has_value());
  EXPECT_TRUE(record(3, 1'000'000'000, "", CashKind::payment).has_value());
  EXPECT_EQ(store.list_cash(kTestTournament)->size(), 2u);
}

TEST_F(CashUseCase, NotesAreTrimmedAndHoldAtMostFiveHundredCharacters) {
  const std::string inner(498, 'n');
  EXPECT_TRUE(record(1, 10, "\u0161" + inner + "\u0161").has_value());  // 500 characters, more bytes
  EXPECT_EQ(record(2, 10, "x" + inner + "xx"), std::unexpected(ErrorCode::invalid_cash));
  EXPECT_TRUE(record(3, 10, " " + inner + "x \u3000").has_value());  // 501 with the spaces around
  const auto stored = store.list_cash(kTestTournament).value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].note, inner + "x");
}

}  // namespace
}  // namespace spinrok::application
