// Loading a category's competition facts and deriving its live state.

#include "competition.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "convention.hpp"
#include "parsed_payloads.hpp"
#include "spinrok/records/json.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

constexpr std::string_view kKnockoutPrefix = "ko:";
constexpr std::string_view kGroupPrefix = "group:";

// The group a key belongs to when its text begins with "group:", the group
// number written in plain decimal, and ":". Other spellings of the same number
// ("+3", "03") do not begin with that text and so belong to no group.
std::optional<std::uint64_t> group_of_key(std::string_view key) {
  if (!key.starts_with(kGroupPrefix)) return std::nullopt;
  key.remove_prefix(kGroupPrefix.size());
  const auto end = key.find(':');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  const auto digits = key.substr(0, end);
  if (digits.front() == '+' || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  return parse_match_key_number(digits);
}

// A match_results payload: "null" marks an invalidated result.
std::optional<std::optional<MatchResult>> parse_result_payload(ParsedPayloads<MatchResult>& parsed,
                                                               std::string_view payload) {
  if (payload == "null") return std::optional<MatchResult>();
  auto result = parsed.read(payload);
  if (!result) return std::nullopt;
  return std::optional<MatchResult>(std::move(*result));
}

// The ids as a set: sorted, each once.
std::vector<Uuid> as_set(std::vector<Uuid> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// The id an entry id text spells in the one form the draw writes its
// participants in (36 characters, lower-case, hyphenated); nullopt for any
// other text, which therefore names no participant.
std::optional<Uuid> canonical_uuid(std::string_view text) {
  constexpr std::size_t kLength = 36;
  if (text.size() != kLength) return std::nullopt;
  for (std::size_t i = 0; i < kLength; ++i) {
    const char c = text[i];
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    const bool fits = hyphen_place ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!fits) return std::nullopt;
  }
  return Uuid::parse(text);
}

// The stored draw no longer fits the category: its participants are not the
// registered entries, its sections do not place each participant once, or the
// format or group settings have changed since it was made. Comparing ids
// rather than texts is exact because every participant text has the one form
// canonical_uuid accepts, and that form spells each id in one way only.
bool draw_is_stale(const CategoryDraw& draw, const CategoryRules& rules,
                   std::string_view stored_format,
                   const std::vector<std::optional<Uuid>>& registered) {
  std::vector<Uuid> registered_ids;
  registered_ids.reserve(registered.size());
  for (const auto& id : registered) {
    if (!id) return true;
    registered_ids.push_back(*id);
  }
  std::vector<Uuid> participants;
  participants.reserve(draw.participants.size());
  for (const auto& entry : draw.participants) participants.push_back(entry.id);
  if (as_set(std::move(participants)) != as_set(std::move(registered_ids))) return true;

  std::vector<Uuid> placed;
  for (const auto& section : draw.sections) {
    for (const auto& slot : section) {
      if (slot) placed.push_back(*slot);
    }
  }
  if (as_set(std::move(placed)).size() != draw.participants.size()) return true;

  if (stored_format != column_text(draw.format)) return true;
  return draw.format == CompetitionFormat::groups_knockout &&
         (rules.group_count != draw.settings.group_count ||
          rules.qualifiers_per_group != draw.settings.qualifiers_per_group);
}

}  // namespace

bool is_knockout_key(std::string_view key) { return key.starts_with(kKnockoutPrefix); }
bool is_group_key(std::string_view key) { return key.starts_with(kGroupPrefix); }

std::expected<MatchKey, ErrorCode> parse_match_key(std::string_view key) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto colon = key.find(':');
    parts.push_back(key.substr(0, colon));
    if (colon == std::string_view::npos) break;
    key.remove_prefix(colon + 1);
    if (parts.size() > 4) return std::unexpected(ErrorCode::invalid_result);
  }
  const auto number = [&](std::size_t i) { return parse_match_key_number(parts[i]); };
  if (parts.size() == 3 && parts[0] == "ko") {
    const auto round = number(1);
    const auto position = number(2);
    if (round && position) return MatchKey{0, *round, *position};
  } else if (parts.size() == 4 && parts[0] == "group") {
    const auto group = number(1);
    const auto round = number(2);
    const auto index = number(3);
    if (group && round && index) return MatchKey{*group, *round, *index};
  }
  return std::unexpected(ErrorCode::invalid_result);
}

std::optional<KeptCompetition::Stamp> KeptCompetition::stamp(Connection& db) {
  Stamp stamp;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &stamp.data_version) !=
      SQLITE_OK) {
    return std::nullopt;
  }
  stamp.changes = sqlite3_total_changes64(db.handle());
  return stamp;
}

std::optional<CompetitionData> KeptCompetition::take(Connection& db, const Uuid& category_id) {
  if (!kept_ || kept_->category_id != category_id) return std::nullopt;
  auto kept = std::move(*kept_);
  kept_.reset();
  if (stamp(db) != kept.stamp) return std::nullopt;
  return std::move(kept.data);
}

void KeptCompetition::keep(Connection& db, const Uuid& category_id, CompetitionData data) {
  kept_.reset();
  if (const auto now = stamp(db)) kept_.emplace(Kept{category_id, *now, std::move(data)});
}

std::expected<CompetitionData, ErrorCode> load_competition_data(Connection& db,
                                                                PayloadCaches& payloads,
                                                                const Uuid& tournament_id,
                                                                const Uuid& category_id,
                                                                KeptStandings standings) {
  const auto format = sql::query_one(
      db, "SELECT format FROM categories WHERE id=?1 AND tournament_id=?2 AND archived=0",
      sql::read_text, category_id, tournament_id);
  if (!format) return std::unexpected(format.error());
  if (auto kept = payloads.competition.take(db, category_id)) {
    if (standings == KeptStandings::dropped) kept->standings.reset();
    return std::move(*kept);
  }

  CompetitionData data;
  const auto configuration = read_stored_configuration(db, category_id);
  if (!configuration) return std::unexpected(configuration.error());
  if (*configuration) {
    data.rules_revision = (*configuration)->revision;
    data.rules = std::move((*configuration)->rules);
  } else {
    data.rules = default_rules();
  }

  auto draw = sql::query_optional(
      db, "SELECT payload FROM category_draws WHERE category_id=?1 ORDER BY revision DESC LIMIT 1",
      [&](sql::Row& row) {
        return row.parsed([&](std::string_view text) { return payloads.draws.read(text); });
      },
      category_id);
  if (!draw) return std::unexpected(draw.error());
  if (!*draw) return data;
  data.draw = std::move(**draw);
  const Uuid draw_id = data.draw->id;

  // Each registered entry's id, or nullopt for a text that names no
  // participant (see canonical_uuid).
  static const std::string registered_sql =
      "SELECT e.id " + std::string(kCategoryEntriesFrom) + " AND e.status='registered'";
  auto registered = sql::query_all(
      db, registered_sql, [](sql::Row& row) { return canonical_uuid(row.text_view()); },
      category_id);
  if (!registered) return std::unexpected(registered.error());
  data.stale = draw_is_stale(*data.draw, data.rules, *format, *registered);

  // The latest row of a key is the one of its highest revision: the one a
  // write checks its expected revision against and goes on from. Not the one
  // of the highest row id: once a table holds the largest row id there is,
  // SQLite gives each new row a random, lower one, and a correction would be
  // saved under a revision that no read returns. One pass over the draw's
  // (draw_id, match_key, revision) index; with MAX() the only aggregate,
  // SQLite takes the payload from the row that holds the maximum.
  auto results = sql::query_all(
      db,
      "SELECT match_key,MAX(revision),payload FROM match_results WHERE draw_id=?1 GROUP BY "
      "match_key",
      [&](sql::Row& row) {
        StoredResult stored;
        stored.key = row.text();
        stored.revision = row.integer_as<std::uint32_t>();
        stored.result = row.parsed(
            [&](std::string_view text) { return parse_result_payload(payloads.results, text); });
        return stored;
      },
      draw_id);
  if (!results) return std::unexpected(results.error());
  data.results.reserve(results->size());
  for (auto& stored : *results) {
    auto key = stored.key;
    data.results.insert_or_assign(std::move(key), std::move(stored));
  }

  struct OrderRow {
    std::uint64_t group = 0;
    std::uint32_t revision = 0;
    std::optional<std::vector<Uuid>> order;
  };
  auto orders = sql::query_all(
      db, "SELECT group_number,revision,payload FROM group_orders WHERE draw_id=?1",
      [](sql::Row& row) {
        OrderRow order;
        order.group = row.integer_as<std::uint64_t>();
        order.revision = row.integer_as<std::uint32_t>();
        order.order = row.parsed(from_json_text<std::optional<std::vector<Uuid>>>);
        return order;
      },
      draw_id);
  if (!orders) return std::unexpected(orders.error());
  for (auto& row : *orders) {
    data.group_order_revisions[row.group] = row.revision;
    if (row.order) data.group_orders[row.group] = std::move(*row.order);
  }

  auto fillers = sql::query_optional(
      db, "SELECT revision,payload FROM knockout_fillers WHERE draw_id=?1",
      [](sql::Row& row) {
        const auto revision = row.integer_as<std::uint32_t>();
        return std::pair(revision, row.parsed(from_json_text<FillersMap>));
      },
      draw_id);
  if (!fillers) return std::unexpected(fillers.error());
  if (*fillers) {
    data.filler_revision = (*fillers)->first;
    data.fillers = std::move((*fillers)->second);
  }
  return data;
}

namespace {

// The part of the view that places entries in the knockout: for a groups
// draw the qualification slots, and the standings too with `with_groups`, and
// in both formats the knockout matches. The draw must exist.
void derive_bracket(const CompetitionData& data, CompetitionState& state, bool with_groups) {
  const CategoryDraw& draw = *data.draw;
  if (draw.format == CompetitionFormat::knockout) {
    state.matches = knockout_matches_from_draw(draw, data.results);
    add_third_place_match(state.matches, data.rules, data.results);
    return;
  }
  std::vector<GroupStanding> derived;
  if (!data.standings) {
    derived = compute_group_standings(draw, data.rules, data.results, data.group_orders);
  }
  const auto& groups = data.standings ? *data.standings : derived;
  state.slots = fill_qualification_slots(draw, groups, data.rules.knockout_filling, data.fillers);
  std::vector<BracketSlot> bracket;
  bracket.reserve(state.slots.size());
  for (const auto& slot : state.slots) {
    bracket.push_back({slot.entry_id, slot.bye || slot.entry_id.has_value()});
  }
  state.matches = knockout_matches_from_slots(std::move(bracket), data.results);
  add_third_place_match(state.matches, data.rules, data.results);
  if (with_groups) state.groups = data.standings ? *data.standings : std::move(derived);
}

// The derived knockout matches alone, as derive_competition_view has them:
// what the checks of a write look at, without the standings, counters and
// lucky-loser candidates that only the answered state carries.
std::vector<ScheduledMatch> derived_knockout_matches(const CompetitionData& data) {
  if (!data.draw) return {};
  CompetitionState state;
  derive_bracket(data, state, false);
  return std::move(state.matches);
}

}  // namespace

CompetitionState derive_competition_view(const CompetitionData& data) {
  CompetitionState state;
  for (const auto& [key, stored] : data.results) state.match_version += stored.revision;
  state.fillers = data.fillers;
  state.filler_revision = data.filler_revision;
  state.rules_revision = data.rules_revision;
  state.stale = data.stale;
  if (!data.draw) return state;
  const CategoryDraw& draw = *data.draw;
  state.draw_id = draw.id;
  derive_bracket(data, state, true);
  if (draw.format == CompetitionFormat::knockout) return state;

  const auto group_count = state.groups.size();
  state.order_revisions.assign(group_count, 0);
  state.result_versions.assign(group_count, 0);
  for (const auto& [group, revision] : data.group_order_revisions) {
    if (group < group_count) state.order_revisions[group] = revision;
  }
  for (const auto& [key, stored] : data.results) {
    const auto group = group_of_key(key);
    if (group && *group < group_count) state.result_versions[*group] += stored.revision;
  }
  state.candidates = lucky_loser_candidates(draw, state.groups);
  return state;
}

std::vector<StoredResult> stale_knockout_results(const CompetitionData& data) {
  // Through the group stage no knockout result is stored yet, and working out
  // the bracket would be wasted on every group save.
  const bool any_knockout_result = std::ranges::any_of(data.results, [](const auto& stored) {
    return is_knockout_key(stored.first) && stored.second.result.has_value();
  });
  if (!any_knockout_result) return {};
  const auto matches = derived_knockout_matches(data);
  std::unordered_map<std::string_view, const ScheduledMatch*> by_key;
  by_key.reserve(matches.size());
  for (const auto& match : matches) by_key.emplace(match.key, &match);
  std::vector<StoredResult> stale;
  for (const auto& [key, stored] : data.results) {
    if (!is_knockout_key(key) || !stored.result) continue;
    const auto match = by_key.find(key);
    if (match == by_key.end() || !match->second->result) stale.push_back(stored);
  }
  return stale;
}

std::vector<ScheduledMatch> matches_of_page(const CompetitionData& data, std::uint64_t group,
                                            std::uint64_t round, bool knockout) {
  if (!data.draw) return {};
  if (knockout || data.draw->format == CompetitionFormat::knockout) {
    return matches_of_round(derived_knockout_matches(data), round);
  }
  return group_round_matches(*data.draw, group, round, data.results);
}

}  // namespace spinrok
