// The table schedule: the ready matches of a tournament, the matches on its
// tables, and the changes the organiser makes to them.

#include "scheduling.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "competition.hpp"
#include "convention.hpp"
#include "spinrok/common/unicode.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

constexpr std::uint64_t kMaxTable = 128;
// Bounds of the ready list: new matches one category may add beyond its
// assigned ones, and the length at which the list stops growing.
constexpr std::uint64_t kCategoryReadyLimit = 100;
constexpr std::size_t kReadyListLimit = 1000;

bool is_pending(const ScheduledMatch& match) { return !match.bye && !match.result; }

// A match named by its draw and key, as the schedule tells matches apart.
struct MatchRef {
  Uuid draw_id;
  std::string key;
  friend bool operator==(const MatchRef&, const MatchRef&) = default;
};

struct MatchRefHash {
  std::size_t operator()(const MatchRef& ref) const noexcept {
    const std::size_t draw = std::hash<Uuid>{}(ref.draw_id);
    return draw ^
           (std::hash<std::string>{}(ref.key) + 0x9e3779b97f4a7c15ULL + (draw << 6) + (draw >> 2));
  }
};

// Builds the ready matches of one draw. The participants are indexed once,
// and an entry's display name is made the first time a match needs it: the
// collection meets every entry in many matches.
class ReadyMatchMaker {
 public:
  ReadyMatchMaker(const CategoryDraw& draw, std::string_view category_name)
      : draw_(draw), category_name_(category_name) {
    participants_.reserve(draw.participants.size());
    // A damaged draw may list an entry twice; the first listing counts.
    for (const auto& entry : draw.participants) participants_.try_emplace(entry.id, &entry);
  }

  std::optional<ReadyMatch> operator()(const ScheduledMatch& match) {
    if (!match.first || !match.second) return std::nullopt;
    const auto first = participants_.find(*match.first);
    const auto second = participants_.find(*match.second);
    if (first == participants_.end() || second == participants_.end()) return std::nullopt;

    ReadyMatch ready;
    ready.category_id = draw_.category_id;
    ready.category_name = category_name_;
    ready.draw_id = draw_.id;
    ready.key = match.key;
    ready.phase = is_group_key(match.key) ? "groups" : "knockout";
    ready.round = match.round;
    ready.first = *match.first;
    ready.second = *match.second;
    ready.first_name = first->second.display_name();
    ready.second_name = second->second.display_name();
    for (const auto* side : {&first->second, &second->second}) {
      for (const auto& member : side->entry->members) ready.players.push_back(member.id);
    }
    return ready;
  }

 private:
  struct Participant {
    explicit Participant(const Entry* e) : entry(e) {}
    const std::string& display_name() {
      if (!name) name = entry_display_name(entry->members);
      return *name;
    }
    const Entry* entry;
    std::optional<std::string> name;
  };

  const CategoryDraw& draw_;
  std::string_view category_name_;
  std::unordered_map<Uuid, Participant> participants_;
};

// The ready list of a tournament as the categories fill it, with the index
// that tells whether a match is listed already.
struct ReadyList {
  std::vector<ReadyMatch> matches;
  std::unordered_map<MatchRef, std::size_t, MatchRefHash> index;  // the first listing
  bool truncated = false;

  bool listed(const Uuid& draw_id, const std::string& key) const {
    return index.contains(MatchRef{draw_id, key});
  }
  void add(ReadyMatch match) {
    index.try_emplace(MatchRef{match.draw_id, match.key}, matches.size());
    matches.push_back(std::move(match));
  }
  const ReadyMatch* find(const Uuid& draw_id, const std::string& key) const {
    const auto found = index.find(MatchRef{draw_id, key});
    return found == index.end() ? nullptr : &matches[found->second];
  }
};

// The match a key names, looked up on the page the key belongs to.
std::optional<ScheduledMatch> match_of_key(const CompetitionData& data, std::string_view key,
                                           const MatchKey& parsed) {
  auto page = matches_of_page(data, parsed.group, parsed.round, is_knockout_key(key));
  const auto found = std::find_if(page.begin(), page.end(),
                                  [&](const ScheduledMatch& match) { return match.key == key; });
  if (found == page.end()) return std::nullopt;
  return std::move(*found);
}

// A round-robin group of n entries plays n - 1 rounds when n is even and n
// rounds when it is odd (one entry rests each round).
std::uint64_t group_round_count(const DrawSection& section) {
  const auto n = static_cast<std::uint64_t>(filled_slot_entries(section).size());
  if (n < 2) return 0;
  return n % 2 == 0 ? n - 1 : n;
}

// Adds the ready matches of one open category whose draw is current, in
// three passes: the matches standing on a table (re-listed without any
// limit, so that they stay on their tables), then the group matches, then
// the knockout matches. The two limit tests differ on purpose: the group pass
// tests after each candidate it meets, the knockout pass only before it adds.
std::expected<void, ErrorCode> collect_ready_matches(const CompetitionData& data,
                                                     const CompetitionState& view,
                                                     std::string_view category_name,
                                                     const std::vector<TableAssignment>& active,
                                                     ReadyList& ready) {
  const CategoryDraw& draw = *data.draw;
  ReadyMatchMaker make(draw, category_name);

  for (const auto& assignment : active) {
    const ReadyMatch& stored = assignment.scheduled;
    if (stored.draw_id != draw.id) continue;
    // Keys are only ever written from derived matches: one that does not
    // parse comes from a damaged row.
    const auto parsed = parse_match_key(stored.key);
    if (!parsed) return std::unexpected(parsed.error());
    const auto match = match_of_key(data, stored.key, *parsed);
    if (!match || !is_pending(*match)) continue;
    if (auto record = make(*match)) ready.add(std::move(*record));
  }

  std::uint64_t added = 0;
  const auto at_limit = [&] {
    return added >= kCategoryReadyLimit || ready.matches.size() >= kReadyListLimit;
  };

  if (draw.format == CompetitionFormat::groups_knockout) {
    bool stopped = false;
    for (std::uint64_t group = 0; group < draw.sections.size() && !stopped; ++group) {
      const auto rounds = group_round_count(draw.sections[group]);
      for (std::uint64_t round = 0; round < rounds && !stopped; ++round) {
        for (const auto& match : matches_of_page(data, group, round, false)) {
          if (!is_pending(match)) continue;
          auto record = make(match);
          if (!record) continue;
          if (!ready.listed(draw.id, match.key)) {
            ready.add(std::move(*record));
            ++added;
          }
          if (at_limit()) {
            ready.truncated = true;
            stopped = true;
            break;
          }
        }
      }
    }
  }

  for (const auto& match : view.matches) {
    if (!is_pending(match)) continue;
    auto record = make(match);
    if (!record || ready.listed(draw.id, match.key)) continue;
    if (at_limit()) {
      ready.truncated = true;
      break;
    }
    ready.add(std::move(*record));
    ++added;
  }
  return {};
}

struct SchedulingRow {
  std::uint64_t table_count = 0;
  std::uint32_t revision = 0;
};

TableAssignment read_assignment(sql::Row& row) {
  TableAssignment assignment;
  assignment.table = row.integer_as<std::uint64_t>();
  assignment.status = row.text();
  assignment.scheduled = row.parsed(from_json_text<ReadyMatch>);
  assignment.started_at = row.optional_text();
  return assignment;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ready matches and their names

std::optional<ReadyMatch> ready_match(const CategoryDraw& draw, std::string_view category_name,
                                      const ScheduledMatch& match) {
  return ReadyMatchMaker(draw, category_name)(match);
}

std::string entry_display_name(const std::vector<EntryMember>& members) {
  std::string text;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) text += " / ";
    text += members[i].name;
    // Upper-casing the three characters together maps each as it would alone:
    // the root locale's upper case looks at no context.
    const auto code = upper_case(first_alphanumerics(members[i].club, 3));
    if (!code.empty()) text += " (" + code + ")";
  }
  return text;
}

// ---------------------------------------------------------------------------
// The version text

std::string category_version_piece(const Uuid& category_id, bool completed,
                                   const CompetitionState& view) {
  std::string text = "[";
  append_json_string(text, category_id.to_string());
  text += completed ? ",true," : ",false,";
  if (view.draw_id) {
    append_json_string(text, view.draw_id->to_string());
  } else {
    text += "null";
  }
  text += view.stale ? ",true," : ",false,";
  text += std::to_string(view.match_version) + ',' + std::to_string(view.rules_revision) + ',' +
          std::to_string(view.filler_revision) + ',';
  append_revision_list(text, view.order_revisions);
  text += ']';
  return text;
}

std::string schedule_version_text(std::uint32_t revision, std::uint64_t table_count,
                                  std::uint32_t completion_revision,
                                  const std::vector<std::string>& pieces) {
  std::string text = "[" + std::to_string(revision) + ',' + std::to_string(table_count) + ',' +
                     std::to_string(completion_revision) + ",[";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += ',';
    append_json_string(text, pieces[i]);
  }
  text += "]]";
  return text;
}

// ---------------------------------------------------------------------------
// The schedule

std::expected<std::vector<ScheduleCategory>, ErrorCode> schedule_categories(
    Connection& db, const Uuid& tournament_id) {
  return sql::query_all(
      db,
      "SELECT id,name,completed_at IS NOT NULL FROM categories WHERE tournament_id=?1 AND "
      "archived=0 ORDER BY rowid",
      [](sql::Row& row) {
        ScheduleCategory category;
        category.id = row.text();
        category.name = row.text();
        category.completed = row.boolean();
        return category;
      },
      tournament_id);
}

std::expected<ScheduleState, ErrorCode> schedule_state(Connection& db, PayloadCaches& payloads,
                                                       const Uuid& tournament_id) {
  const auto completion = read_completion(db, CompletionOf::tournament, tournament_id);
  if (!completion) return std::unexpected(completion.error());
  const auto scheduling = sql::query_optional(
      db, "SELECT table_count,revision FROM tournament_scheduling WHERE tournament_id=?1",
      [](sql::Row& row) {
        SchedulingRow scheduling;
        scheduling.table_count = row.integer_as<std::uint64_t>();
        scheduling.revision = row.integer_as<std::uint32_t>();
        return scheduling;
      },
      tournament_id);
  if (!scheduling) return std::unexpected(scheduling.error());
  const SchedulingRow counts = scheduling->value_or(SchedulingRow{});

  auto active =
      sql::query_all(db,
                     "SELECT table_number,status,payload,started_at FROM match_assignments WHERE "
                     "tournament_id=?1 AND status!='released' ORDER BY table_number",
                     read_assignment, tournament_id);
  if (!active) return std::unexpected(active.error());
  const auto categories = schedule_categories(db, tournament_id);
  if (!categories) return std::unexpected(categories.error());

  ReadyList ready;
  std::vector<std::string> pieces;
  pieces.reserve(categories->size());
  for (const auto& category : *categories) {
    const auto category_id = Uuid::parse(category.id);
    if (!category_id) return std::unexpected(ErrorCode::storage);
    const auto data = load_competition_data(db, payloads, tournament_id, *category_id);
    if (!data) return std::unexpected(data.error());
    const auto view = derive_competition_view(*data);
    // Every category is part of the version, also one that offers no match.
    pieces.push_back(category_version_piece(*category_id, category.completed, view));
    if (category.completed || completion->completed_at || !data->draw || view.stale) continue;
    if (auto collected = collect_ready_matches(*data, view, category.name, *active, ready);
        !collected) {
      return std::unexpected(collected.error());
    }
  }

  ScheduleState state;
  state.tournament_id = tournament_id;
  state.table_count = counts.table_count;
  state.version =
      schedule_version_text(counts.revision, counts.table_count, completion->revision, pieces);
  state.truncated = ready.truncated;
  // An assignment is shown while its match is ready with the entries it was
  // assigned with; a refilled knockout place makes it another match.
  std::unordered_set<MatchRef, MatchRefHash> assigned;
  for (auto& assignment : *active) {
    const ReadyMatch& stored = assignment.scheduled;
    const ReadyMatch* current = ready.find(stored.draw_id, stored.key);
    if (current == nullptr || current->first != stored.first || current->second != stored.second) {
      continue;
    }
    assigned.insert(MatchRef{stored.draw_id, stored.key});
    state.assignments.push_back(std::move(assignment));
  }
  for (auto& match : ready.matches) {
    if (!assigned.contains(MatchRef{match.draw_id, match.key})) {
      state.waiting.push_back(std::move(match));
    }
  }
  return state;
}

std::expected<ScheduleState, ErrorCode> Store::get_schedule(const Uuid& tournament_id) {
  return sql::read_transaction(db_, [&] { return schedule_state(db_, *payloads_, tournament_id); });
}

std::expected<MatchTables, ErrorCode> Store::get_match_tables(const Uuid& tournament_id,
                                                              const Uuid& draw_id) {
  const auto rows = sql::query_all(
      db_,
      "SELECT match_key,table_number FROM match_assignments WHERE tournament_id=?1 AND draw_id=?2",
      [](sql::Row& row) {
        auto key = row.text();
        return std::pair(std::move(key), row.integer_as<std::uint64_t>());
      },
      tournament_id, draw_id);
  if (!rows) return std::unexpected(ErrorCode::storage);
  MatchTables tables;
  for (const auto& [key, table] : *rows) tables.tables.insert_or_assign(key, table);
  return tables;
}

// ---------------------------------------------------------------------------
// Changes

namespace {

// The replay of schedule changes: a repeated request is answered with the
// state the first call answered.
const ReplayProtocol<ScheduleState> kScheduleReplay{
    "SELECT request_payload,result_payload FROM schedule_writes WHERE id=?1",
    ErrorCode::schedule_conflict,
    [](std::string_view stored) -> std::expected<ScheduleState, ErrorCode> {
      auto state = from_json_text<ScheduleState>(stored);
      if (!state) return std::unexpected(ErrorCode::storage);
      return std::move(*state);
    },
    [](Connection& db, const Uuid& request_id, std::string_view request_text,
       const ScheduleState& answer) -> std::expected<void, ErrorCode> {
      const auto inserted = sql::execute(
          db, "INSERT INTO schedule_writes(id,request_payload,result_payload) VALUES(?1,?2,?3)",
          request_id, request_text, to_json(answer));
      if (!inserted) return std::unexpected(inserted.error());
      return {};
    },
};

bool same_match(const ReadyMatch& scheduled, const Uuid& draw_id, std::string_view key) {
  return scheduled.draw_id == draw_id && scheduled.key == key;
}

}  // namespace

bool table_taken(const std::vector<TableAssignment>& kept, std::uint64_t table, const Uuid& draw_id,
                 std::string_view key) {
  return std::any_of(kept.begin(), kept.end(), [&](const TableAssignment& assignment) {
    return assignment.table == table && !same_match(assignment.scheduled, draw_id, key);
  });
}

bool player_at_another_table(const std::vector<TableAssignment>& kept, const Uuid& draw_id,
                             std::string_view key, const std::vector<Uuid>& players) {
  return std::any_of(kept.begin(), kept.end(), [&](const TableAssignment& assignment) {
    if (same_match(assignment.scheduled, draw_id, key)) return false;
    return std::any_of(players.begin(), players.end(), [&](const Uuid& player) {
      const auto& busy = assignment.scheduled.players;
      return std::find(busy.begin(), busy.end(), player) != busy.end();
    });
  });
}

std::expected<void, ErrorCode> upsert_assignment(Connection& db, const Uuid& tournament_id,
                                                 const ReadyMatch& match, std::uint64_t table,
                                                 bool has_result) {
  const auto written = sql::execute(
      db,
      "INSERT INTO match_assignments(tournament_id,draw_id,match_key,table_number,status,payload,"
      "started_at) VALUES(?1,?2,?3,?4,?6,?5,NULL) ON CONFLICT(draw_id,match_key) DO UPDATE SET "
      "table_number=excluded.table_number,status=excluded.status,payload=excluded.payload,"
      "started_at=NULL",
      tournament_id, match.draw_id, match.key, table, to_json(match),
      has_result ? "released" : "queued");
  if (!written) return std::unexpected(written.error());
  return {};
}

namespace {

// One change applied inside the transaction of Store::change_schedule, to the
// tournament whose kept assignments (those the schedule still shows) are
// given. Every busy and table check looks at the kept assignments only.
class ScheduleChange {
 public:
  ScheduleChange(Connection& db, PayloadCaches& payloads, const Uuid& tournament_id,
                 const std::vector<TableAssignment>& kept)
      : db_(db), payloads_(payloads), tournament_id_(tournament_id), kept_(kept) {}

  std::expected<void, ErrorCode> operator()(const ScheduleAction::Configure& configure) {
    if (configure.table_count > kMaxTable) return std::unexpected(ErrorCode::table_busy);
    if (std::any_of(kept_.begin(), kept_.end(), [&](const TableAssignment& assignment) {
          return assignment.table > configure.table_count;
        })) {
      return std::unexpected(ErrorCode::table_busy);
    }
    return done(sql::execute(
        db_,
        "INSERT INTO tournament_scheduling(tournament_id,table_count,revision) VALUES(?1,?2,0) "
        "ON CONFLICT(tournament_id) DO UPDATE SET table_count=excluded.table_count",
        tournament_id_, configure.table_count));
  }

  std::expected<void, ErrorCode> operator()(const ScheduleAction::Assign& assign) {
    if (assign.table < 1 || assign.table > kMaxTable) {
      return std::unexpected(ErrorCode::table_busy);
    }
    const auto category_id = sql::query_one(
        db_, "SELECT category_id FROM category_draws WHERE id=?1",
        [](sql::Row& row) { return row.uuid(); }, assign.draw_id);
    if (!category_id) {
      return std::unexpected(category_id.error() == ErrorCode::not_found
                                 ? ErrorCode::schedule_conflict
                                 : category_id.error());
    }
    if (auto open = ensure_category_open(db_, *category_id); !open) return open;
    // Also settles that the draw's category belongs to this tournament.
    const auto data = load_competition_data(db_, payloads_, tournament_id_, *category_id);
    if (!data) return std::unexpected(data.error());
    const auto view = derive_competition_view(*data);
    if (!data->draw || data->stale || !view.draw_id || *view.draw_id != assign.draw_id) {
      return std::unexpected(ErrorCode::schedule_conflict);
    }
    const auto name = missing_is_storage(sql::query_one(
        db_, "SELECT name FROM categories WHERE id=?1", sql::read_text, *category_id));
    if (!name) return std::unexpected(name.error());
    const auto parsed = parse_match_key(assign.key);
    if (!parsed) return std::unexpected(parsed.error());
    const auto match = match_of_key(*data, assign.key, *parsed);
    if (!match) return std::unexpected(ErrorCode::schedule_conflict);
    const auto ready = ready_match(*data->draw, *name, *match);
    if (!ready) return std::unexpected(ErrorCode::schedule_conflict);

    // A match that already has a result is put down as released at once: it
    // takes no table, so nothing can be busy for it.
    const bool has_result = match->result.has_value();
    if (!has_result) {
      if (table_taken(kept_, assign.table, assign.draw_id, assign.key)) {
        return std::unexpected(ErrorCode::table_busy);
      }
      if (player_at_another_table(kept_, assign.draw_id, assign.key, ready->players)) {
        return std::unexpected(ErrorCode::player_busy);
      }
    }
    const auto counted = sql::execute(
        db_,
        "INSERT INTO tournament_scheduling(tournament_id,table_count,revision) VALUES(?1,?2,0) "
        "ON CONFLICT(tournament_id) DO UPDATE SET "
        "table_count=MAX(table_count,excluded.table_count)",
        tournament_id_, assign.table);
    if (!counted) return std::unexpected(counted.error());
    return upsert_assignment(db_, tournament_id_, *ready, assign.table, has_result);
  }

  std::expected<void, ErrorCode> operator()(const ScheduleAction::Start& start) {
    return at_kept_table(
        start.table,
        "UPDATE match_assignments SET status='running',started_at=strftime('%Y-%m-%dT%H:%M:%fZ',"
        "'now') WHERE tournament_id=?1 AND table_number=?2 AND status='queued'");
  }

  std::expected<void, ErrorCode> operator()(const ScheduleAction::Clear& clear) {
    return at_kept_table(clear.table,
                         "UPDATE match_assignments SET status='released' WHERE tournament_id=?1 "
                         "AND table_number=?2 AND status!='released'");
  }

  std::expected<void, ErrorCode> operator()(const ScheduleAction::Remove& remove) {
    const auto category_id = sql::query_one(
        db_,
        "SELECT category_id FROM category_draws WHERE id=?1 AND category_id IN(SELECT id FROM "
        "categories WHERE tournament_id=?2)",
        [](sql::Row& row) { return row.uuid(); }, remove.draw_id, tournament_id_);
    if (!category_id) return std::unexpected(category_id.error());
    if (auto open = ensure_category_open(db_, *category_id); !open) return open;
    return done(sql::execute(
        db_, "DELETE FROM match_assignments WHERE tournament_id=?1 AND draw_id=?2 AND match_key=?3",
        tournament_id_, remove.draw_id, remove.key));
  }

 private:
  static std::expected<void, ErrorCode> done(const std::expected<std::int64_t, ErrorCode>& run) {
    if (!run) return std::unexpected(run.error());
    return {};
  }

  // Runs a statement on the row at a table the schedule shows as taken; a
  // table it shows as free, or a row the statement leaves as it was (a start
  // of a running match), is a conflict with what the client saw.
  std::expected<void, ErrorCode> at_kept_table(std::uint64_t table, std::string_view statement) {
    if (std::none_of(kept_.begin(), kept_.end(), [&](const TableAssignment& assignment) {
          return assignment.table == table;
        })) {
      return std::unexpected(ErrorCode::schedule_conflict);
    }
    const auto changed = sql::execute(db_, statement, tournament_id_, table);
    if (!changed) return std::unexpected(changed.error());
    if (*changed == 0) return std::unexpected(ErrorCode::schedule_conflict);
    return {};
  }

  Connection& db_;
  PayloadCaches& payloads_;
  const Uuid& tournament_id_;
  const std::vector<TableAssignment>& kept_;
};

// Releases every active row of the tournament that the schedule no longer
// shows: its match has a result, its category or draw has moved on, or its
// entries have changed. Only part of a change that succeeds.
std::expected<void, ErrorCode> release_outdated_assignments(
    Connection& db, const Uuid& tournament_id, const std::vector<TableAssignment>& kept) {
  std::unordered_set<std::string> shown;
  for (const auto& assignment : kept) {
    shown.insert(assignment.scheduled.draw_id.to_string() + ' ' + assignment.scheduled.key);
  }
  const auto active = sql::query_all(
      db,
      "SELECT draw_id,match_key FROM match_assignments WHERE tournament_id=?1 AND "
      "status!='released'",
      [](sql::Row& row) {
        auto draw_id = row.text();
        return std::pair(std::move(draw_id), row.text());
      },
      tournament_id);
  if (!active) return std::unexpected(active.error());
  for (const auto& [draw_id, key] : *active) {
    if (shown.contains(draw_id + ' ' + key)) continue;
    const auto released = sql::execute(
        db, "UPDATE match_assignments SET status='released' WHERE draw_id=?1 AND match_key=?2",
        draw_id, key);
    if (!released) return std::unexpected(released.error());
  }
  return {};
}

}  // namespace

std::expected<ScheduleState, ErrorCode> Store::change_schedule(ScheduleRequest request) {
  const std::string request_text = to_json(request);
  return replayable_write(
      db_, kScheduleReplay, request.request_id, request_text,
      [&]() -> std::expected<ScheduleState, ErrorCode> {
        const Uuid& tournament_id = request.tournament_id;
        if (auto open = ensure_tournament_open(db_, tournament_id); !open) {
          return std::unexpected(open.error());
        }
        const auto before = schedule_state(db_, *payloads_, tournament_id);
        if (!before) return before;
        if (before->version != request.expected_version) {
          return std::unexpected(ErrorCode::schedule_conflict);
        }
        if (auto released = release_outdated_assignments(db_, tournament_id, before->assignments);
            !released) {
          return std::unexpected(released.error());
        }
        if (auto applied =
                std::visit(ScheduleChange(db_, *payloads_, tournament_id, before->assignments),
                           request.action.change);
            !applied) {
          return std::unexpected(applied.error());
        }
        // A tournament without a scheduling row keeps revision 0.
        const auto bumped = sql::execute(
            db_, "UPDATE tournament_scheduling SET revision=revision+1 WHERE tournament_id=?1",
            tournament_id);
        if (!bumped) return std::unexpected(bumped.error());
        return schedule_state(db_, *payloads_, tournament_id);
      });
}

}  // namespace spinrok
