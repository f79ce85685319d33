#pragma once
// The table schedule of a tournament: which matches are ready to be played,
// which of them stand on a table, and the version text with which a change
// proves what its client saw.
//
// No queue is ever stored. The stored facts are the tournament's table count
// and schedule revision, one assignment row per match put on a table, and the
// replay rows of the changes; the ready matches are collected afresh from the
// derived competition of every open category on each read. An assignment row
// whose match has stopped being ready (a result, a completion, a new draw, a
// refilled knockout place) is simply not shown until the next change releases
// it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/scheduling.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

struct PayloadCaches;

// The tournament's schedule as it stands, inside the caller's transaction:
// the read transaction of a schedule read, or the immediate transaction of a
// change, which computes it before and after its writes. Writes nothing.
std::expected<ScheduleState, ErrorCode> schedule_state(Connection& db, PayloadCaches& payloads,
                                                       const Uuid& tournament_id);

// One non-archived category of a tournament, as the schedule walks them.
struct ScheduleCategory {
  std::string id;  // as stored; parsed by the caller
  std::string name;
  bool completed = false;
};

// The tournament's non-archived categories in the order they were added.
std::expected<std::vector<ScheduleCategory>, ErrorCode> schedule_categories(
    Connection& db, const Uuid& tournament_id);

// The match as a ready match of the draw: none unless both its entries are
// known and stand among the draw's participants. Byes and results are the
// caller's to look at.
std::optional<ReadyMatch> ready_match(const CategoryDraw& draw, std::string_view category_name,
                                      const ScheduledMatch& match);

// How a table list shows an entry: each member's name, followed by the club
// code in parentheses when there is one (the club's first three letters or
// digits of any script, fully upper-cased: "FK Spin 2" gives "FKS"), the
// members joined with " / ".
std::string entry_display_name(const std::vector<EntryMember>& members);

// One category's share of the schedule version:
// [category id,completed,draw id|null,stale,match_version,rules_revision,
//  filler_revision,[order_revisions...]]
std::string category_version_piece(const Uuid& category_id, bool completed,
                                   const CompetitionState& view);

// [revision,table_count,completion_revision,[piece as a JSON string,...]]
std::string schedule_version_text(std::uint32_t revision, std::uint64_t table_count,
                                  std::uint32_t completion_revision,
                                  const std::vector<std::string>& pieces);

// ---------------------------------------------------------------------------
// Pieces of a change (Store::change_schedule). `kept` is the list of
// assignments that the schedule showed when the change began.

// Another match stands on the table.
bool table_taken(const std::vector<TableAssignment>& kept, std::uint64_t table, const Uuid& draw_id,
                 std::string_view key);

// One of the players stands at the table of another match.
bool player_at_another_table(const std::vector<TableAssignment>& kept, const Uuid& draw_id,
                             std::string_view key, const std::vector<Uuid>& players);

// Puts the match on the table, queued; a match that already has a result is
// written as released at once. A match assigned again moves to the new table
// and starts over as queued.
std::expected<void, ErrorCode> upsert_assignment(Connection& db, const Uuid& tournament_id,
                                                 const ReadyMatch& match, std::uint64_t table,
                                                 bool has_result);

}  // namespace spinrok
