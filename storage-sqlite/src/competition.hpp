#pragma once
// A category's competition as stored facts, and the live picture derived from
// them.
//
// Storage never keeps a finished bracket: only the latest draw, the history of
// result revisions per match key, one order row per group and one filler row
// per draw. Every operation that needs the competition loads these facts once
// (load_competition_data) and derives the state with the competition rules
// (derive_competition_view). The derivation is a pure function of the data,
// so a write changes the loaded data in memory, derives what the change would
// produce, and only then decides whether to write.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "competition_data.hpp"
#include "convention.hpp"
#include "parsed_payloads.hpp"
#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

// The parsed form of a match key: (group, round, index) for "group:g:r:i",
// (0, round, position) for "ko:r:p". Whether a key is a knockout key is always
// read from its text (is_knockout_key), never from these numbers.
struct MatchKey {
  std::uint64_t group = 0;
  std::uint64_t round = 0;
  std::uint64_t index = 0;
  friend bool operator==(const MatchKey&, const MatchKey&) = default;
};

bool is_knockout_key(std::string_view key);
bool is_group_key(std::string_view key);

// invalid_result for any text that is not exactly one of the two key forms.
std::expected<MatchKey, ErrorCode> parse_match_key(std::string_view key);

// Whether a load hands over the group standings kept with the facts
// (CompetitionData::standings). Only a caller that keeps them true through
// every change it makes to the facts asks for them.
enum class KeptStandings : std::uint8_t { dropped, handed_over };

// The category's competition facts, inside the caller's transaction, with the
// payloads read through the store's caches. When the store kept the facts of
// this category and the file has not changed since, it hands them over
// instead of reading them again, and keeps nothing until it is given facts
// to keep (KeptCompetition::keep).
// not_found when the tournament has no active category with that id.
std::expected<CompetitionData, ErrorCode> load_competition_data(
    Connection& db, PayloadCaches& payloads, const Uuid& tournament_id, const Uuid& category_id,
    KeptStandings standings = KeptStandings::dropped);

CompetitionState derive_competition_view(const CompetitionData& data);

// The stored knockout results that the derived bracket no longer carries: a
// change of results, orders, fillers or rules has cut them off. In no
// particular order.
std::vector<StoredResult> stale_knockout_results(const CompetitionData& data);

// The matches of one round: of one group, generated without deriving the rest,
// or of the knockout when `knockout` is set or the draw is a knockout draw.
std::vector<ScheduledMatch> matches_of_page(const CompetitionData& data, std::uint64_t group,
                                            std::uint64_t round, bool knockout);

// ---------------------------------------------------------------------------
// The stored configuration of a category, shared by the rules operations and
// the load above.

struct StoredConfiguration {
  std::uint32_t revision = 0;
  CategoryRules rules;
};

// none when the category has no configuration row.
std::expected<std::optional<StoredConfiguration>, ErrorCode> read_stored_configuration(
    Connection& db, const Uuid& category_id);

// ---------------------------------------------------------------------------
// The result history, written only inside the caller's immediate transaction.

// Appends one revision row of a match key; a missing result marks the key's
// result invalidated (the payload "null").
std::expected<void, ErrorCode> insert_match_result(Connection& db, const Uuid& draw_id,
                                                   std::string_view key, std::uint32_t revision,
                                                   const std::optional<MatchResult>& result);

// Supersedes each listed result with a "null" revision, and records that in
// `data` so that a state derived afterwards shows them gone. match_conflict
// when a revision cannot grow.
std::expected<void, ErrorCode> invalidate_results(Connection& db, CompetitionData& data,
                                                  const Uuid& draw_id,
                                                  const std::vector<StoredResult>& results);

// The change made to `data` would leave recorded knockout results outside the
// bracket: result_impact, unless the client allows invalidating them, which
// then happens here, inside the caller's transaction.
std::expected<void, ErrorCode> settle_cut_off_results(Connection& db, CompetitionData& data,
                                                      const Uuid& draw_id,
                                                      bool invalidate_downstream);

// ---------------------------------------------------------------------------
// match_writes: the one replay table of the competition writes (match results,
// group orders, knockout fillers, completion), one id space for all four.

std::expected<void, ErrorCode> insert_match_write(Connection& db, const Uuid& request_id,
                                                  std::string_view request_text,
                                                  std::string_view answer_json);

template <class Answer>
ReplayProtocol<Answer> match_writes_replay(ErrorCode conflict) {
  return {
      "SELECT request_payload,result_payload FROM match_writes WHERE id=?1",
      conflict,
      read_stored_json<Answer>,
      [](Connection& db, const Uuid& request_id, std::string_view request_text,
         const Answer& answer) {
        return insert_match_write(db, request_id, request_text, to_json(answer));
      },
  };
}

// The request text of a kind that shares match_writes with another kind of
// the same record shape: the kind's name, then the request, as one array.
std::string tagged_request(std::string_view kind, std::string_view request_json);

// The kinds whose requests are tagged; a match result's request is not.
inline constexpr std::string_view kGroupOrderWrite = "group_order";
inline constexpr std::string_view kKnockoutFillersWrite = "knockout_fillers";
inline constexpr std::string_view kCompletionWrite = "completion";

}  // namespace spinrok
