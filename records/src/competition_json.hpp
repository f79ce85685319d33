/*
 * Maps the competition records to JSON objects through field tables, with nested records and lists
 * handled by the tables of the included headers. TournamentProgress holds CategoryResults, which
 * in turn holds two CompletionState values, so a change to an inner table alters the outer texts
 * too. Storage compares such texts byte for byte, which makes key names and field order part of
 * the stored format. The Absent marks decide which keys a text may lack and still be read.
 */
#pragma once
// Competition states, completion marks, category results and tournament
// progress. Storage writes and reads them; the command side only writes them.

#include "matches_json.hpp"
#include "rules_draws_json.hpp"
#include "spinrok/records/competition.hpp"
#include "standings_json.hpp"

namespace spinrok::json {

// The first five keys may be missing and then take their defaults: a text without match_version
// reads as 0, and one without fillers gets an empty map. A missing draw_id means no draw. From
// stale onwards a missing key makes the read fail.
template <>
struct Schema<CompetitionState> {
  static constexpr std::string_view name = "struct CompetitionState";
  static constexpr auto fields = std::tuple{
      field("match_version", &CompetitionState::match_version, Absent::default_value),
      field("filler_revision", &CompetitionState::filler_revision, Absent::default_value),
      field("rules_revision", &CompetitionState::rules_revision, Absent::default_value),
      field("fillers", &CompetitionState::fillers, Absent::default_value),
      field("candidates", &CompetitionState::candidates, Absent::default_value),
      field("draw_id", &CompetitionState::draw_id, Absent::null),
      field("stale", &CompetitionState::stale),
      field("groups", &CompetitionState::groups),
      field("slots", &CompetitionState::slots),
      field("matches", &CompetitionState::matches),
      field("order_revisions", &CompetitionState::order_revisions),
      field("result_versions", &CompetitionState::result_versions),
  };
};

// An open mark is written with completed_at as null, but {"revision":2} without that key also
// reads as open at revision 2.
template <>
struct Schema<CompletionState> {
  static constexpr std::string_view name = "struct CompletionState";
  static constexpr auto fields = std::tuple{
      field("revision", &CompletionState::revision),
      field("completed_at", &CompletionState::completed_at, Absent::null),
  };
};

// Only third_place and draw may be missing. The table treats ready and blockers as independent
// fields, so whoever fills the record must keep them consistent.
template <>
struct Schema<CategoryResults> {
  static constexpr std::string_view name = "struct CategoryResults";
  static constexpr auto fields = std::tuple{
      field("third_place", &CategoryResults::third_place, Absent::default_value),
      field("category_id", &CategoryResults::category_id),
      field("category_name", &CategoryResults::category_name),
      field("completion", &CategoryResults::completion),
      field("tournament_completion", &CategoryResults::tournament_completion),
      field("version", &CategoryResults::version),
      field("draw", &CategoryResults::draw, Absent::null),
      field("ready", &CategoryResults::ready),
      field("blockers", &CategoryResults::blockers),
      field("group_completed", &CategoryResults::group_completed),
      field("group_total", &CategoryResults::group_total),
      field("knockout_completed", &CategoryResults::knockout_completed),
      field("knockout_total", &CategoryResults::knockout_total),
      field("placements", &CategoryResults::placements),
  };
};

// Every key is required here, but the Absent marks of CategoryResults still apply inside each
// element of categories.
template <>
struct Schema<TournamentProgress> {
  static constexpr std::string_view name = "struct TournamentProgress";
  static constexpr auto fields = std::tuple{
      field("tournament_id", &TournamentProgress::tournament_id),
      field("completion", &TournamentProgress::completion),
      field("version", &TournamentProgress::version),
      field("ready", &TournamentProgress::ready),
      field("categories", &TournamentProgress::categories),
  };
};

}  // namespace spinrok::json
