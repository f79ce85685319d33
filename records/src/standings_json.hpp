/*
 * Ties standings, qualification slots and placements to their JSON keys. A LuckyLoserCandidate
 * nests a whole standing row, and a key missing in that row fails the candidate with the row's own
 * message, such as a missing wins. Tuple order is also the element order of the array form.
 */
#pragma once
// Standing rows, group standings, qualification slots, lucky-loser candidates
// and final placements. Only storage reads them back.

#include "conventions_json.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok::json {

// All nine fields are required: an array of eight lacks tied and fails with invalid length 8.
template <>
struct Schema<StandingRow> {
  static constexpr std::string_view name = "struct StandingRow";
  static constexpr auto fields = std::tuple{
      field("entry_id", &StandingRow::entry_id),
      field("played", &StandingRow::played),
      field("wins", &StandingRow::wins),
      field("losses", &StandingRow::losses),
      field("sets_for", &StandingRow::sets_for),
      field("sets_against", &StandingRow::sets_against),
      field("points_for", &StandingRow::points_for),
      field("points_against", &StandingRow::points_against),
      field("tied", &StandingRow::tied),
  };
};

template <>
struct Schema<GroupStanding> {
  static constexpr std::string_view name = "struct GroupStanding";
  // Fields share source lines here; their order runs left to right, then down: group, rows,
  // completed, total.
  static constexpr auto fields = std::tuple{
      field("group", &GroupStanding::group),         field("rows", &GroupStanding::rows),
      field("completed", &GroupStanding::completed), field("total", &GroupStanding::total),
      field("complete", &GroupStanding::complete),   field("resolved", &GroupStanding::resolved),
      field("manual", &GroupStanding::manual),
  };
};

// As an object, {"bye":true} is enough. In an array just lucky_loser may be left off:
// [null,0,1,false] reads, while [null,0,1] fails at bye with invalid length 3.
template <>
struct Schema<QualificationSlot> {
  static constexpr std::string_view name = "struct QualificationSlot";
  static constexpr auto fields = std::tuple{
      field("entry_id", &QualificationSlot::entry_id, Absent::null),
      field("group", &QualificationSlot::group, Absent::null),
      field("place", &QualificationSlot::place, Absent::null),
      field("bye", &QualificationSlot::bye),
      field("lucky_loser", &QualificationSlot::lucky_loser, Absent::default_value),
  };
};

template <>
struct Schema<LuckyLoserCandidate> {
  static constexpr std::string_view name = "struct LuckyLoserCandidate";
  static constexpr auto fields = std::tuple{
      field("group", &LuckyLoserCandidate::group),
      field("place", &LuckyLoserCandidate::place),
      field("standing", &LuckyLoserCandidate::standing),
  };
};

// An object may omit round, but an array of four elements fails with invalid length 4.
template <>
struct Schema<FinalPlacement> {
  static constexpr std::string_view name = "struct FinalPlacement";
  static constexpr auto fields = std::tuple{
      field("entry_id", &FinalPlacement::entry_id),         field("place", &FinalPlacement::place),
      field("place_end", &FinalPlacement::place_end),       field("stage", &FinalPlacement::stage),
      field("round", &FinalPlacement::round, Absent::null),
  };
};

}  // namespace spinrok::json
