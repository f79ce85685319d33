// The table schedule of a busy tournament day: 16 categories of 256 entries
// each (eight of 64 groups of four, eight knockout brackets of 256), the first
// round of every group and half the first knockout round played, and all 128
// tables in use, half of them running. Every schedule read loads and derives
// all 16 competitions and collects the ready matches up to their limits; a
// change computes the whole schedule twice and stores the answer for replay.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_ids.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {
namespace {

constexpr std::uint32_t kCategories = 16;
constexpr std::uint32_t kEntries = 256;
constexpr std::uint64_t kTables = 128;

const Uuid kTournament = numbered_uuid(0x70, 1);

void fail(const char* what) {
  std::fprintf(stderr, "bench_schedule: %s\n", what);
  std::abort();
}

template <class T>
T must(std::expected<T, ErrorCode> result, const char* what) {
  if (!result) fail(what);
  return std::move(*result);
}
void must(std::expected<void, ErrorCode> result, const char* what) {
  if (!result) fail(what);
}

// Statements the store has no operation for (players, played results),
// through a second connection to the same file.
class RawConnection {
 public:
  explicit RawConnection(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("raw open");
  }
  ~RawConnection() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail(sqlite3_errmsg(db_));
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

MatchResult first_wins(const ScheduledMatch& match, const CategoryRules& rules) {
  MatchResult result{*match.first, *match.second, *match.first, MatchOutcome::played, {}, rules};
  for (int set = 0; set < 3; ++set) result.sets.push_back({11, static_cast<std::uint16_t>(set + 5)});
  return result;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A match on its table, as a change of the schedule would have written it.
struct TableRow {
  CategoryDraw draw;
  std::string category_name;
  ScheduledMatch match;
};

// One category: its entries, its draw and its played matches. Answers eight
// of its pending matches without a player in common, for the tables.
std::vector<TableRow> add_category(Store& store, RawConnection& raw, std::uint32_t c) {
  const bool groups = c % 2 == 0;
  CategorySummary category;
  category.id = numbered_uuid(0xC0, c);
  category.name = (groups ? "Groups " : "Knockout ") + std::to_string(c);
  category.format = groups ? CompetitionFormat::groups_knockout : CompetitionFormat::knockout;
  CategoryRules rules = default_rules();
  rules.group_count = 64;
  rules.qualifiers_per_group = 2;
  must(store.create_category_with_rules(kTournament, category, rules), "category");

  CategoryDraw draw;
  draw.id = numbered_uuid(0xD0, c);
  draw.category_id = category.id;
  draw.format = category.format;
  draw.mode = DrawMode::manual;
  draw.random_seed = numbered_uuid(0x5E, c);
  draw.settings = {64, 2};
  std::string players = "BEGIN;";
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    const std::uint32_t n = c * 1000 + i;
    const std::string name = "Igra\u010D " + std::to_string(c) + "." + std::to_string(i);
    const std::string club = "STK \u0160pin " + std::to_string(i % 40);
    players += "INSERT INTO players(id,name,club) VALUES(" + quoted(numbered_uuid(0xB0, n).to_string()) +
               "," + quoted(name) + "," + quoted(club) + ");";
    draw.participants.push_back(Entry{numbered_uuid(0xE0, n),
                                      category.id,
                                      EntryStatus::registered,
                                      {EntryMember{numbered_uuid(0xB0, n), name, club, false}}});
  }
  raw.exec(players + "COMMIT;");
  must(store.insert_entries(draw.participants), "entries");

  if (groups) {
    for (std::uint32_t g = 0; g < 64; ++g) {
      DrawSection section;
      for (std::uint32_t place = 0; place < 4; ++place) {
        section.push_back(draw.participants[g * 4 + place].id);
      }
      draw.sections.push_back(section);
    }
  } else {
    DrawSection bracket;
    for (const auto& entry : draw.participants) bracket.push_back(entry.id);
    draw.sections.push_back(bracket);
  }
  must(store.save_category_draw(draw, 0), "draw");

  std::vector<ScheduledMatch> played;
  if (groups) {
    for (std::uint64_t g = 0; g < 64; ++g) {
      for (auto& match : group_round_matches(draw, g, 0, {})) played.push_back(match);
    }
  } else {
    auto first_round = knockout_matches_from_draw(draw, {});
    first_round.resize(64);
    played = first_round;
  }
  std::string results = "BEGIN;";
  for (const auto& match : played) {
    results += "INSERT INTO match_results(draw_id,match_key,revision,payload) VALUES(" +
               quoted(draw.id.to_string()) + "," + quoted(match.key) + ",1," +
               quoted(to_json(first_wins(match, rules))) + ");";
  }
  raw.exec(results + "COMMIT;");

  std::vector<TableRow> for_tables;
  for (std::uint64_t i = 0; i < kTables / kCategories; ++i) {
    // Round 1 of eight groups, or the unplayed second half of the first round.
    for_tables.push_back({draw, category.name,
                          groups ? group_round_matches(draw, i, 1, {}).front()
                                 : knockout_matches_from_draw(draw, {})[64 + i]});
  }
  return for_tables;
}

std::uint32_t next_request = 0;

// Every table holds a match, every second one running: the rows are written
// directly, since placing them one change at a time would recompute the whole
// schedule twice for each of them.
void fill_tables(RawConnection& raw, const std::vector<TableRow>& rows) {
  std::string sql =
      "BEGIN;INSERT INTO tournament_scheduling(tournament_id,table_count,revision) "
      "VALUES(" +
      quoted(kTournament.to_string()) + ",128,192);";
  std::uint64_t table = 0;
  for (const auto& row : rows) {
    ++table;
    const auto entry = [&](const Uuid& id) -> const Entry& {
      for (const auto& e : row.draw.participants) {
        if (e.id == id) return e;
      }
      fail("entry not in the draw");
      return row.draw.participants.front();
    };
    const Entry& first = entry(*row.match.first);
    const Entry& second = entry(*row.match.second);
    ReadyMatch ready{row.draw.category_id,
                     row.category_name,
                     row.draw.id,
                     row.match.key,
                     row.match.key.starts_with("ko:") ? "knockout" : "groups",
                     row.match.round,
                     first.id,
                     second.id,
                     first.members[0].name + " (STK)",
                     second.members[0].name + " (STK)",
                     {first.members[0].id, second.members[0].id}};
    const bool running = table % 2 == 0;
    sql +=
        "INSERT INTO match_assignments(tournament_id,draw_id,match_key,table_number,status,"
        "payload,started_at) VALUES(" +
        quoted(kTournament.to_string()) + "," + quoted(row.draw.id.to_string()) + "," +
        quoted(row.match.key) + "," + std::to_string(table) + "," + (running ? "'running'" : "'queued'") +
        "," + quoted(to_json(ready)) + "," + (running ? "'2025-03-01T09:15:30.250Z'" : "NULL") + ");";
  }
  raw.exec(sql + "COMMIT;");
}

// The tournament, built once for all benchmarks and removed at exit.
struct Tournament {
  Tournament()
      : dir(std::filesystem::temp_directory_path() /
            ("spinrok-bench-schedule-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    const auto path = dir / "spinrok.sqlite";
    auto opened = Store::open(path);
    if (!opened) fail("open");
    store = std::make_unique<Store>(std::move(*opened));
    TournamentSummary summary;
    summary.id = kTournament;
    summary.name = "Open";
    must(store->insert_tournament(summary), "tournament");
    RawConnection raw(path);
    std::vector<TableRow> for_tables;
    for (std::uint32_t c = 0; c < kCategories; ++c) {
      for (auto& row : add_category(*store, raw, c)) for_tables.push_back(std::move(row));
    }
    fill_tables(raw, for_tables);
    const auto schedule = must(store->get_schedule(kTournament), "schedule");
    if (schedule.assignments.size() != kTables) fail("not every table is in use");
  }
  ~Tournament() {
    store.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  std::unique_ptr<Store> store;
};

Tournament& tournament() {
  static Tournament instance;
  return instance;
}

void BM_GetSchedule(benchmark::State& state) {
  Store& store = *tournament().store;
  ScheduleState schedule;
  for (auto _ : state) {
    schedule = must(store.get_schedule(kTournament), "schedule");
    benchmark::DoNotOptimize(schedule);
  }
  state.counters["tables"] = static_cast<double>(schedule.assignments.size());
  state.counters["waiting"] = static_cast<double>(schedule.waiting.size());
  state.counters["answer_bytes"] = static_cast<double>(to_json(schedule).size());
}
BENCHMARK(BM_GetSchedule)->Unit(benchmark::kMillisecond);

// A change that keeps the schedule as it is: the version check, both schedule
// computations and the replay row with its full answer.
void BM_ChangeSchedule(benchmark::State& state) {
  Store& store = *tournament().store;
  auto version = must(store.get_schedule(kTournament), "schedule").version;
  for (auto _ : state) {
    auto after =
        must(store.change_schedule(ScheduleRequest{numbered_uuid(0x31, ++next_request), kTournament, version,
                                                   ScheduleAction{ScheduleConfigure{kTables}}}),
             "configure");
    version = std::move(after.version);
  }
}
BENCHMARK(BM_ChangeSchedule)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spinrok
