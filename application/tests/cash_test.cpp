/*
 * Runs record_cash against the fixture's store to pin down the amount bounds, the trimming and
 * length of notes, and the characters they may hold. Each test starts with one registered entry,
 * and record() books against it. The tests list the stored records at the end, so a refused record
 * that was stored anyway would show up in the count.
 */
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
  // Zero wraps to the largest unsigned value when 1 is subtracted, and the minimum becomes 2^63
  // when cast, so both land above the limit.
  for (std::int64_t amount :
       {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1'000'000'001},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(record(1, amount), std::unexpected(ErrorCode::invalid_cash)) << amount;
  }
  EXPECT_TRUE(record(2, 1).has_value());
  EXPECT_TRUE(record(3, 1'000'000'000, "", CashKind::payment).has_value());
  const auto stored = store.list_cash(kTestTournament);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 2u);
}

TEST_F(CashUseCase, NotesAreTrimmedAndHoldAtMostFiveHundredCharacters) {
  // Two more characters make 500. The first note takes 502 bytes in UTF-8, so a limit counted in
  // bytes would refuse it.
  const std::string inner(498, 'n');
  EXPECT_TRUE(record(1, 10, "\u0161" + inner + "\u0161").has_value());  // 500 characters, more bytes
  EXPECT_EQ(record(2, 10, "x" + inner + "xx"), std::unexpected(ErrorCode::invalid_cash));
  EXPECT_TRUE(record(3, 10, " " + inner + "x \u3000").has_value());  // 501 with the spaces around
  const auto stored = store.list_cash(kTestTournament).value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].note, inner + "x");
}

TEST_F(CashUseCase, NotesMayRunOverLinesButHoldNoOtherControlCharacter) {
  // The note with a zero byte is given its length of 3; without it the string would end at "a" and
  // be accepted.
  const struct {
    std::string note;
    bool stored;
  } cases[] = {
      {"uplata\r\n\tgotovinom", true},
      {std::string("a\0b", 3), false},
      {"a\x07", false},
      {"\x1B[31m", false},
      {"a\x7F", false},
      {"a\u0085b", false},
      {"a\vb", false},
  };
  std::uint64_t n = 0;
  for (const auto& c : cases) {
    // The counter gives each case its own record id, so no case repeats an earlier one.
    const auto recorded = record(++n, 10, c.note);
    if (c.stored) {
      EXPECT_TRUE(recorded.has_value()) << testing::PrintToString(c.note);
    } else {
      EXPECT_EQ(recorded, std::unexpected(ErrorCode::invalid_cash)) << testing::PrintToString(c.note);
    }
  }
  const auto stored = store.list_cash(kTestTournament).value();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].note, "uplata\r\n\tgotovinom");
}

}  // namespace
}  // namespace spinrok::application
