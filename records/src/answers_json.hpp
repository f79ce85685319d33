/*
 * Maps the answer records to JSON objects: each Schema specialization pairs key texts with member
 * pointers in a single table. A member that is itself a record, such as the competition inside a
 * report, goes through its own Schema, so the tables for rules and competitions have to be
 * included first. The tuple order gives the key order, so moving a field changes the bytes
 * written. A field without an Absent mark must be present when the record is read.
 */
#pragma once
// Answer records of the command layer.

#include "competition_json.hpp"
#include "rules_draws_json.hpp"
#include "spinrok/records/answers.hpp"

namespace spinrok::json {

// The summaries, configurations, allocations, ledgers and backup files are
// only ever written; their tables mark every key required so that the round
// trip in the tests reads exactly what was written.

template <>
struct Schema<CategorySummary> {
  static constexpr std::string_view name = "struct CategorySummary";
  // The key order runs along each row and then down: completed, archived, fee_minor, id and so on.
  static constexpr auto fields = std::tuple{
      field("completed", &CategorySummary::completed), field("archived", &CategorySummary::archived),
      field("fee_minor", &CategorySummary::fee_minor), field("id", &CategorySummary::id),
      field("name", &CategorySummary::name),           field("discipline", &CategorySummary::discipline),
      field("format", &CategorySummary::format),
  };
};

// A missing cover reads like an explicit null, while the other keys must be present. The mark
// affects reading alone, since the writers put out every key.
template <>
struct Schema<TournamentSummary> {
  static constexpr std::string_view name = "struct TournamentSummary";
  static constexpr auto fields = std::tuple{
      field("completed", &TournamentSummary::completed),
      field("registered_count", &TournamentSummary::registered_count),
      field("cover", &TournamentSummary::cover, Absent::null),
      field("id", &TournamentSummary::id),
      field("name", &TournamentSummary::name),
      field("categories", &TournamentSummary::categories),
  };
};

// Revision 0 is written like any other number, so a category without stored rules still yields a
// complete object.
template <>
struct Schema<CategoryConfiguration> {
  static constexpr std::string_view name = "struct CategoryConfiguration";
  static constexpr auto fields = std::tuple{
      field("category_id", &CategoryConfiguration::category_id),
      field("revision", &CategoryConfiguration::revision),
      field("rules", &CategoryConfiguration::rules),
  };
};

// Both records are nested as whole objects, so a change to either of their tables changes this
// text as well.
template <>
struct Schema<CategoryEditorState> {
  static constexpr std::string_view name = "struct CategoryEditorState";
  static constexpr auto fields = std::tuple{
      field("category", &CategoryEditorState::category),
      field("configuration", &CategoryEditorState::configuration),
      field("used", &CategoryEditorState::used),
  };
};

// No key is optional here: the front end has to send created_at even though its value is ignored.
// The table checks no amounts either, so a zero or negative amount_minor reaches the use case.
template <>
struct Schema<CashRecord> {
  static constexpr std::string_view name = "struct CashRecord";
  static constexpr auto fields = std::tuple{
      field("id", &CashRecord::id),     field("entry_id", &CashRecord::entry_id),
      field("kind", &CashRecord::kind), field("amount_minor", &CashRecord::amount_minor),
      field("note", &CashRecord::note), field("created_at", &CashRecord::created_at),
  };
};

template <>
struct Schema<CashAllocation> {
  static constexpr std::string_view name = "struct CashAllocation";
  static constexpr auto fields = std::tuple{
      field("record_id", &CashAllocation::record_id),
      field("player_id", &CashAllocation::player_id),
      field("amount_minor", &CashAllocation::amount_minor),
  };
};

template <>
struct Schema<CashLedger> {
  static constexpr std::string_view name = "struct CashLedger";
  static constexpr auto fields = std::tuple{
      field("records", &CashLedger::records),
      field("allocations", &CashLedger::allocations),
  };
};

// An unknown modification time goes out as the number 0, not as null, because the member is a
// plain integer.
template <>
struct Schema<BackupFile> {
  static constexpr std::string_view name = "struct BackupFile";
  static constexpr auto fields = std::tuple{
      field("name", &BackupFile::name),
      field("size", &BackupFile::size),
      field("modified", &BackupFile::modified),
  };
};

// Unlike the optionals marked Absent::null, draw needs its key when read; a page without a draw
// says so with an explicit null.
template <>
struct Schema<MatchPage> {
  static constexpr std::string_view name = "struct MatchPage";
  static constexpr auto fields = std::tuple{
      field("draw", &MatchPage::draw),
      field("rules", &MatchPage::rules),
      field("rules_revision", &MatchPage::rules_revision),
      field("stale", &MatchPage::stale),
      field("round_count", &MatchPage::round_count),
      field("total", &MatchPage::total),
      field("matches", &MatchPage::matches),
  };
};

// The draw appears whole inside results but only by its id inside competition.
template <>
struct Schema<CategoryReport> {
  static constexpr std::string_view name = "struct CategoryReport";
  static constexpr auto fields = std::tuple{
      field("results", &CategoryReport::results),
      field("competition", &CategoryReport::competition),
      field("rules", &CategoryReport::rules),
  };
};

}  // namespace spinrok::json
