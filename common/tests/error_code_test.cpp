/*
 * Pins the number, wire text and debug name of each error code against a table written out by
 * hand. A compile-time check compares the table's length with the library's own count of codes,
 * and one test then walks the rows. Renaming a text or reordering the enumeration therefore needs
 * a matching edit here.
 */
#include "spinrok/common/error_code.hpp"

#include <gtest/gtest.h>

#include <iterator>

namespace spinrok {
namespace {

// One row holds everything expected of a code. The number is spelled out rather than taken from
// the row's position, so moving a row within the table cannot hide a changed value.
struct CodeNames {
  ErrorCode code;
  int number;
  const char* wire;
  const char* debug;
};

// The numbers are the order of declaration; the front end only ever sees the
// wire texts, and people only the debug names.
constexpr CodeNames kCodes[] = {
    {ErrorCode::invalid_backup, 0, "invalid_backup", "InvalidBackup"},
    {ErrorCode::schedule_conflict, 1, "schedule_conflict", "ScheduleConflict"},
    {ErrorCode::player_busy, 2, "player_busy", "PlayerBusy"},
    {ErrorCode::table_busy, 3, "table_busy", "TableBusy"},
    {ErrorCode::competition_closed, 4, "competition_closed", "CompetitionClosed"},
    {ErrorCode::completion_conflict, 5, "completion_conflict", "CompletionConflict"},
    {ErrorCode::competition_incomplete, 6, "competition_incomplete", "CompetitionIncomplete"},
    {ErrorCode::birth_year_required, 7, "birth_year_required", "BirthYearRequired"},
    {ErrorCode::invalid_result, 8, "invalid_result", "InvalidResult"},
    {ErrorCode::match_conflict, 9, "match_conflict", "MatchConflict"},
    {ErrorCode::result_impact, 10, "result_impact", "ResultImpact"},
    {ErrorCode::player_conflict, 11, "player_conflict", "PlayerConflict"},
    {ErrorCode::cash_conflict, 12, "cash_conflict", "CashConflict"},
    {ErrorCode::invalid_rules, 13, "invalid_rules", "InvalidRules"},
    {ErrorCode::invalid_draw, 14, "invalid_draw", "InvalidDraw"},
    {ErrorCode::draw_conflict, 15, "draw_conflict", "DrawConflict"},
    {ErrorCode::invalid_cash, 16, "invalid_cash", "InvalidCash"},
    {ErrorCode::player_in_use, 17, "player_in_use", "PlayerInUse"},
    {ErrorCode::invalid_profile, 18, "invalid_profile", "InvalidProfile"},
    {ErrorCode::invalid_members, 19, "invalid_members", "InvalidMembers"},
    {ErrorCode::already_registered, 20, "already_registered", "AlreadyRegistered"},
    {ErrorCode::name_required, 21, "name_required", "NameRequired"},
    {ErrorCode::name_too_long, 22, "name_too_long", "NameTooLong"},
    {ErrorCode::duplicate_category, 23, "duplicate_category", "DuplicateCategory"},
    {ErrorCode::not_found, 24, "not_found", "NotFound"},
    {ErrorCode::storage, 25, "storage", "Storage"},
};

TEST(ErrorCode, EachCodeHasItsNumberWireTextAndDebugName) {
  // Fails the build when the count of codes and the 26 rows differ, for instance after a code was
  // added without a row.
  static_assert(std::size(kCodes) == error_code_count);
  for (const auto& c : kCodes) {
    // A code inserted ahead of schedule_conflict would turn its 1 into 2 and fail here, as would
    // each later row. The wire text in the message tells which row it was, and the loop goes on to
    // report the others.
    EXPECT_EQ(static_cast<int>(c.code), c.number) << c.wire;
    EXPECT_EQ(error_code_name(c.code), c.wire);
    EXPECT_EQ(error_code_debug_name(c.code), c.debug);
  }
}

}  // namespace
}  // namespace spinrok
