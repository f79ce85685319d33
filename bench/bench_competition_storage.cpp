// The competition operations of the store on a large tournament: 8 knockout
// categories of 256 entries and 8 categories of 64 groups of 4 feeding a
// 128-place bracket, every match played, each result stored in 1 to 3
// revisions. The file lives in the system's temporary folder, on disk, so
// that a commit costs what it costs the organiser.
//
// Goals: each single-category read under 5 ms; get_tournament_progress under
// 50 ms; save_match_result within 3 times a bare BEGIN IMMEDIATE; INSERT;
// COMMIT on the same file, which each write benchmark measures beside itself
// and reports as the counters bare_txn_ms and ratio_to_bare; a repeated
// save_match_result within 1.2 times the statements it must run anyway
// (ratio_to_required).
//
// The Scale benchmarks run on tournaments of 4, 16 and 64 such categories
// (half of each format) side by side: reading or writing one category must
// cost the same whatever the number of the others (within 1.2 times from 4
// to 64), and whole-tournament reads grow linearly.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_ids.hpp"
#include "bench_short_mode.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kCategoriesPerFormat = 8;
constexpr std::uint32_t kEntries = 256;
constexpr std::uint64_t kGroups = 64;
constexpr std::uint64_t kQualifiers = 2;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_competition_storage: %s\n", what.c_str());
  std::abort();
}

template <class T>
T must(std::expected<T, ErrorCode> value, const char* what) {
  if (!value) fail(std::string(what) + ": " + std::string(error_code_name(value.error())));
  return std::move(*value);
}
inline void must(std::expected<void, ErrorCode> value, const char* what) {
  if (!value) fail(std::string(what) + ": " + std::string(error_code_name(value.error())));
}

Store open_store(const fs::path& path) {
  auto store = Store::open(path);
  if (!store) fail("cannot open " + path.string() + ": " + store.error().message);
  return std::move(*store);
}

// A plain connection for bulk loading and for the bare-transaction baseline.
class RawConnection {
 public:
  explicit RawConnection(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("cannot open " + path.string());
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawConnection() { sqlite3_close_v2(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      fail(std::string(sql) + ": " + (message ? message : ""));
    }
  }
  // Runs one statement with text parameters.
  void run(const char* sql, std::initializer_list<std::string_view> texts) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) fail(sql);
    int index = 0;
    for (const auto text : texts) {
      sqlite3_bind_text(statement, ++index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) fail(std::string(sql) + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_ = nullptr;
};

// ---------------------------------------------------------------------------
// The generated tournament.

struct Category {
  Uuid id;
  CompetitionFormat format = CompetitionFormat::knockout;
  CategoryRules rules;
  Uuid draw_id;
};

struct Tournament {
  std::uint32_t per_format = kCategoriesPerFormat;  // categories of each format
  fs::path dir;
  fs::path played;     // every match played, nothing completed
  fs::path completed;  // the same with every category completed, made on first use
  Uuid id = numbered_uuid(0x70, 1);
  std::vector<Category> categories;

  const Category& first(CompetitionFormat format) const {
    for (const auto& c : categories) {
      if (c.format == format) return c;
    }
    fail("no such category");
  }
  ~Tournament() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
};

MatchResult win(const ScheduledMatch& match, bool first_wins, const CategoryRules& rules,
                std::uint64_t variety) {
  MatchResult result{
      *match.first, *match.second, first_wins ? *match.first : *match.second, MatchOutcome::played,
      {},           rules};
  const std::uint16_t lost = static_cast<std::uint16_t>(variety % 10);
  for (int set = 0; set < 3; ++set) {
    result.sets.push_back(first_wins ? SetScore{11, lost} : SetScore{lost, 11});
  }
  if (variety % 2 == 1) {  // a four-set match now and then
    result.sets.insert(result.sets.begin() + 1, first_wins ? SetScore{9, 11} : SetScore{11, 9});
  }
  return result;
}

// Stores each match's result in 1 to 3 revisions, the earlier ones being
// corrections that the last one replaced.
void store_results(RawConnection& raw, const Uuid& draw_id,
                   const std::vector<std::pair<std::string, MatchResult>>& results, std::uint64_t& counter) {
  raw.exec("BEGIN IMMEDIATE");
  const std::string draw = draw_id.to_string();
  for (const auto& [key, result] : results) {
    const auto revisions = 1 + counter++ % 3;
    const std::string payload = to_json(result);
    for (std::uint64_t revision = 1; revision <= revisions; ++revision) {
      const std::string text = std::to_string(revision);
      raw.run("INSERT INTO match_results(draw_id,match_key,revision,payload) VALUES(?1,?2,?3,?4)",
              {draw, key, text,
               revision == 2 && revisions == 3 ? std::string_view("null") : std::string_view(payload)});
    }
  }
  raw.exec("COMMIT");
}

// Plays the knockout round by round as the store derives it.
void play_knockout(Store& store, RawConnection& raw, const Uuid& tournament, const Category& c,
                   std::uint64_t& counter) {
  for (;;) {
    const auto state = must(store.get_competition_state(tournament, c.id), "state");
    std::vector<std::pair<std::string, MatchResult>> round;
    for (const auto& match : state.matches) {
      if (match.bye || match.result || !match.first || !match.second) continue;
      round.emplace_back(
          match.key, win(match, (match.position + match.round) % 3 != 2, c.rules, counter + round.size()));
    }
    if (round.empty()) return;
    store_results(raw, c.draw_id, round, counter);
  }
}

void build_tournament(Tournament& t, std::uint32_t per_format) {
  t.per_format = per_format;
  std::string pattern = (fs::temp_directory_path() / "spinrok-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot create a temporary folder");
  t.dir = pattern;
  t.played = t.dir / "played.sqlite";

  Store store = open_store(t.played);
  RawConnection raw(t.played);
  TournamentSummary summary;
  summary.id = t.id;
  summary.name = "Benchmark Open";
  must(store.insert_tournament(summary), "tournament");

  std::uint32_t next_player = 0;
  std::uint64_t counter = 0;
  for (std::uint32_t n = 0; n < 2 * per_format; ++n) {
    Category c;
    c.id = numbered_uuid(0xCA, n);
    c.format = n < per_format ? CompetitionFormat::knockout : CompetitionFormat::groups_knockout;
    c.rules = default_rules();
    if (c.format == CompetitionFormat::groups_knockout) {
      c.rules.group_count = kGroups;
      c.rules.qualifiers_per_group = kQualifiers;
    } else if (n % 2 == 1) {
      c.rules.third_place = ThirdPlaceRule::bronze_match;
    }
    c.draw_id = numbered_uuid(0xD0, n);
    CategorySummary category;
    category.id = c.id;
    category.name = "Category " + std::to_string(n);
    category.format = c.format;
    must(store.create_category_with_rules(t.id, category, c.rules), "category");

    std::vector<Entry> entries;
    raw.exec("BEGIN");
    for (std::uint32_t e = 0; e < kEntries; ++e) {
      const Uuid player = numbered_uuid(0xB0, next_player++);
      const std::string name = "Igrač " + std::to_string(next_player);
      raw.run("INSERT INTO players(id,name,club) VALUES(?1,?2,?3)", {player.to_string(), name, "STK Klub"});
      entries.push_back(Entry{numbered_uuid(0xE0, n * kEntries + e),
                              c.id,
                              EntryStatus::registered,
                              {EntryMember{player, name, "STK Klub", false}}});
    }
    raw.exec("COMMIT");
    must(store.insert_entries(entries), "entries");

    CategoryDraw draw;
    draw.id = c.draw_id;
    draw.category_id = c.id;
    draw.format = c.format;
    draw.mode = DrawMode::manual;
    draw.random_seed = numbered_uuid(0x5E, n);
    draw.participants = entries;
    if (c.format == CompetitionFormat::knockout) {
      DrawSection bracket;
      for (const auto& entry : entries) bracket.push_back(entry.id);
      draw.sections.push_back(std::move(bracket));
    } else {
      draw.settings = {kGroups, kQualifiers};
      for (std::uint64_t g = 0; g < kGroups; ++g) {
        DrawSection group;
        for (std::uint64_t place = 0; place < kEntries / kGroups; ++place) {
          group.push_back(entries[g * (kEntries / kGroups) + place].id);
        }
        draw.sections.push_back(std::move(group));
      }
    }
    must(store.save_category_draw(draw, 0), "draw");

    if (c.format == CompetitionFormat::groups_knockout) {
      std::vector<std::pair<std::string, MatchResult>> group_results;
      for (std::uint64_t g = 0; g < kGroups; ++g) {
        for (std::uint64_t round = 0; round < 3; ++round) {
          for (const auto& match : group_round_matches(draw, g, round, {})) {
            // The entry drawn first in the group ranks first, and so on.
            group_results.emplace_back(match.key,
                                       win(match, *match.first < *match.second, c.rules, counter + g));
          }
        }
      }
      store_results(raw, c.draw_id, group_results, counter);
    }
    t.categories.push_back(c);
    play_knockout(store, raw, t.id, c, counter);
  }
}

// The generated tournament with `per_format` categories of each format, built
// on first use, once per process.
Tournament& built_tournament(std::uint32_t per_format) {
  static std::map<std::uint32_t, Tournament> built;
  const auto [found, made] = built.try_emplace(per_format);
  if (made) build_tournament(found->second, per_format);
  return found->second;
}

const Tournament& tournament(std::uint32_t per_format = kCategoriesPerFormat) {
  return built_tournament(per_format);
}

// The file of the tournament with every category completed, made on first
// use: each completion stores the tournament's progress, which grows with
// every category completed before, so completing them all costs more than
// building the played tournament, and only one benchmark reads the result.
const fs::path& completed_file(std::uint32_t per_format = kCategoriesPerFormat) {
  Tournament& t = built_tournament(per_format);
  if (!t.completed.empty()) return t.completed;
  const auto path = t.dir / "completed.sqlite";
  fs::copy_file(t.played, path);
  Store completed = open_store(path);
  std::uint32_t request = 0;
  for (const auto& c : t.categories) {
    const auto results = must(completed.get_category_results(t.id, c.id), "results");
    if (!results.ready) fail("a generated category is not ready");
    CompletionRequest complete{numbered_uuid(0x9A, ++request), t.id, c.id, 0, results.version, true};
    must(completed.change_completion(complete), "complete");
  }
  t.completed = path;
  return t.completed;
}

// A store on the file of the played tournament, for the reads, which leave
// it unchanged.
Store& reading_store(std::uint32_t per_format = kCategoriesPerFormat) {
  static std::map<std::uint32_t, Store> stores;
  auto found = stores.find(per_format);
  if (found == stores.end()) {
    found = stores.emplace(per_format, open_store(tournament(per_format).played)).first;
  }
  return found->second;
}

// ---------------------------------------------------------------------------
// Reads

// A store keeps the facts of the category it read last while the file stays
// unchanged, so a read again of the same category starts from them. With
// `cold`, each timed read follows an untimed read of another category, and
// the store reads the category from the file, as it does after any change.
void BM_GetCompetitionState(benchmark::State& state, CompetitionFormat format, bool cold) {
  const auto& t = tournament();
  const auto& c = t.first(format);
  const auto& other = t.first(format == CompetitionFormat::knockout ? CompetitionFormat::groups_knockout
                                                                    : CompetitionFormat::knockout);
  Store& store = reading_store();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      must(store.get_competition_state(t.id, other.id), "other state");
      state.ResumeTiming();
    }
    auto answer = must(store.get_competition_state(t.id, c.id), "state");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK_CAPTURE(BM_GetCompetitionState, knockout_256, CompetitionFormat::knockout, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetCompetitionState, groups_64x4, CompetitionFormat::groups_knockout, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetCompetitionState, knockout_256_cold, CompetitionFormat::knockout, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetCompetitionState, groups_64x4_cold, CompetitionFormat::groups_knockout, true)
    ->Unit(benchmark::kMillisecond);

void BM_GetMatchPage(benchmark::State& state, bool knockout) {
  const auto& t = tournament();
  const auto& c = t.first(CompetitionFormat::groups_knockout);
  Store& store = reading_store();
  for (auto _ : state) {
    auto page = must(store.get_match_page(t.id, c.id, 17, knockout ? 0 : 2, 0, knockout), "page");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK_CAPTURE(BM_GetMatchPage, group_round, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetMatchPage, knockout_round, true)->Unit(benchmark::kMillisecond);

void BM_GetCategoryResults(benchmark::State& state) {
  const auto& t = tournament();
  const auto& c = t.first(CompetitionFormat::groups_knockout);
  Store& store = reading_store();
  for (auto _ : state) {
    auto results = must(store.get_category_results(t.id, c.id), "results");
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK(BM_GetCategoryResults)->Unit(benchmark::kMillisecond);

void BM_GetTournamentProgress(benchmark::State& state) {
  const auto& t = tournament();
  Store& store = reading_store();
  for (auto _ : state) {
    auto progress = must(store.get_tournament_progress(t.id), "progress");
    benchmark::DoNotOptimize(progress);
  }
  state.counters["categories"] = static_cast<double>(t.categories.size());
}
BENCHMARK(BM_GetTournamentProgress)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Writes, each on a fresh copy of the tournament's file so that every
// iteration does the same work.

// The time of a bare BEGIN IMMEDIATE; INSERT one row; COMMIT on the file of
// `raw`.
double bare_transaction_seconds(RawConnection& raw) {
  static std::uint32_t next = 0;
  const auto start = Clock::now();
  raw.exec("BEGIN IMMEDIATE");
  raw.run("INSERT INTO match_writes(id,request_payload,result_payload) VALUES(?1,'[]','{}')",
          {numbered_uuid(0xBA, ++next).to_string()});
  raw.exec("COMMIT");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A copy of `source` whose bytes are already on the disk, so that the first
// commit on it does not pay for writing out the whole copy.
void fresh_copy(const fs::path& source, const fs::path& copy) {
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  const int fd = ::open(copy.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) fail("cannot sync " + copy.string());
  ::close(fd);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs `write` once per iteration on a fresh copy of `source`, timing only the
// write. Before the write the store reads the state the client would have
// read, as the program's one long-lived connection would have. Beside each
// write, on the same file, a second connection times a bare transaction; the
// counters compare the medians of the two.
void time_write(benchmark::State& state, const Tournament& t, const fs::path& source, const Uuid& category,
                const std::function<bool(Store&)>& write) {
  const auto work = t.dir / "work.sqlite";
  std::vector<double> writes;
  std::vector<double> bare;
  for (auto _ : state) {
    fresh_copy(source, work);
    Store store = open_store(work);
    must(store.get_competition_state(t.id, category), "warm-up read");
    {
      RawConnection raw(work);
      bare_transaction_seconds(raw);  // the first one reads the schema
      bare.push_back(bare_transaction_seconds(raw));
    }
    const auto start = Clock::now();
    const bool ok = write(store);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the write failed");
      break;
    }
    state.SetIterationTime(seconds);
    writes.push_back(seconds);
  }
  if (!writes.empty()) {
    state.counters["median_ms"] = median(writes) * 1e3;
    state.counters["bare_txn_ms"] = median(bare) * 1e3;
    state.counters["ratio_to_bare"] = median(writes) / median(bare);
  }
}

// The request that the front end would send for `key`, built from what the
// played tournament shows.
SaveMatchRequest match_request(const Category& c, const std::string& key, bool same_winner) {
  const auto& t = tournament();
  Store& store = reading_store();
  const auto state = must(store.get_competition_state(t.id, c.id), "state");
  std::optional<ScheduledMatch> match;
  if (key.starts_with("ko:")) {
    for (const auto& m : state.matches) {
      if (m.key == key) match = m;
    }
  } else {
    unsigned long long group = 0, round = 0;
    if (std::sscanf(key.c_str(), "group:%llu:%llu:", &group, &round) != 2) fail("no key " + key);
    const auto page = must(store.get_match_page(t.id, c.id, group, round, 0, false), "page");
    for (const auto& m : page.matches) {
      if (m.key == key) match = m;
    }
  }
  if (!match || !match->result) fail("no played match " + key);
  SaveMatchRequest request;
  request.request_id = numbered_uuid(0x8E, 1);
  request.tournament_id = t.id;
  request.category_id = c.id;
  request.draw_id = c.draw_id;
  request.rules_revision = state.rules_revision;
  request.key = key;
  request.expected_revision = match->revision;
  request.result = *match->result;
  if (!same_winner) {
    request.result.winner =
        request.result.winner == request.result.first ? request.result.second : request.result.first;
    for (auto& set : request.result.sets) std::swap(set.first, set.second);
    request.invalidate_downstream = true;
  }
  return request;
}

// group: a correction of a group result that leaves the standings as they
// are. knockout_invalidating: the other side wins a first-round match of a
// played 256-entry bracket, and the results of that side's way to the final
// are invalidated with it.
void BM_SaveMatchResult(benchmark::State& state, CompetitionFormat format, const char* key,
                        bool same_winner) {
  const auto& c = tournament().first(format);
  const auto request = match_request(c, key, same_winner);
  time_write(state, tournament(), tournament().played, c.id,
             [&](Store& store) { return store.save_match_result(request).has_value(); });
}
BENCHMARK_CAPTURE(BM_SaveMatchResult, group, CompetitionFormat::groups_knockout, "group:0:0:0", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveMatchResult, knockout_invalidating, CompetitionFormat::knockout, "ko:0:0", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The statements a group correction must run whatever the store does around
// them: the replay lookup, the reset of the group's manual order, the result
// row and the replay row, with the same texts, in one BEGIN IMMEDIATE
// transaction.
struct RequiredWrites {
  std::string draw;
  std::string key;
  std::string request_text;
  std::string result_payload;
  std::string answer_text;
  std::uint32_t next_revision = 1'000'000;
  std::uint32_t next_request = 0;

  double seconds(RawConnection& raw) {
    const std::string request_id = numbered_uuid(0x8D, ++next_request).to_string();
    const auto start = Clock::now();
    raw.exec("BEGIN IMMEDIATE");
    raw.run("SELECT request_payload,result_payload FROM match_writes WHERE id=?1", {request_id});
    raw.run("UPDATE group_orders SET revision=revision+1,payload='null' WHERE draw_id=?1 AND group_number=?2",
            {draw, "0"});
    raw.run("INSERT INTO match_results(draw_id,match_key,revision,payload) VALUES(?1,?2,?3,?4)",
            {draw, key, std::to_string(++next_revision), result_payload});
    raw.run("INSERT INTO match_writes(id,request_payload,result_payload) VALUES(?1,?2,?3)",
            {request_id, request_text, answer_text});
    raw.exec("COMMIT");
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

// Corrections of the first-round group matches saved again and again on one
// store, each over the revision the previous save of its match made: the
// steady state of an organiser at work, without a fresh file per save. Beside
// each save a second connection runs the statements that save had to run
// (RequiredWrites), the two taking turns at going first, so that both meet
// the disk's flushes at the same moments: a flush costs several times more at
// one moment than at the next. The counter ratio_to_required compares the
// medians. The required writes go to a copy of the file, so that the store
// stays the only connection to its own, as in the program, and keeps what it
// has read.
void BM_SaveMatchResult_GroupRepeated(benchmark::State& state) {
  const auto& t = tournament();
  const auto& c = t.first(CompetitionFormat::groups_knockout);
  std::vector<SaveMatchRequest> requests;
  for (std::uint64_t g = 0; g < kGroups; ++g) {
    for (int i = 0; i < 2; ++i) {
      requests.push_back(match_request(c, "group:" + std::to_string(g) + ":0:" + std::to_string(i), true));
    }
  }
  const auto work = t.dir / "repeated.sqlite";
  const auto copy = t.dir / "required.sqlite";
  fresh_copy(t.played, work);
  fresh_copy(t.played, copy);
  Store store = open_store(work);
  must(store.get_competition_state(t.id, c.id), "warm-up read");
  std::uint32_t next = 0;
  std::vector<double> saves;
  const auto save = [&] {
    auto& request = requests[next % requests.size()];
    request.request_id = numbered_uuid(0x8F, ++next);
    const auto start = Clock::now();
    const auto saved = must(store.save_match_result(request), "save");
    saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    request.expected_revision = saved.revision;
    return saved;
  };
  // The first save gives the texts that the required writes store each time.
  const auto& first = requests.front();
  RequiredWrites required{c.draw_id.to_string(), first.key, to_json(first), to_json(first.result),
                          to_json(save())};
  saves.clear();
  RawConnection raw(copy);
  required.seconds(raw);  // the first one reads the schema
  std::vector<double> writes;
  for (auto _ : state) {
    if (saves.size() % 2 == 0) {
      save();
      writes.push_back(required.seconds(raw));
    } else {
      writes.push_back(required.seconds(raw));
      save();
    }
    state.SetIterationTime(saves.back());
  }
  state.counters["median_ms"] = median(saves) * 1e3;
  state.counters["required_ms"] = median(writes) * 1e3;
  state.counters["ratio_to_required"] = median(saves) / median(writes);
}
BENCHMARK(BM_SaveMatchResult_GroupRepeated)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChangeCompletion_Category(benchmark::State& state) {
  const auto& t = tournament();
  const auto& c = t.first(CompetitionFormat::groups_knockout);
  const auto results = must(reading_store().get_category_results(t.id, c.id), "results");
  const CompletionRequest request{numbered_uuid(0x9B, 1), t.id, c.id, 0, results.version, true};
  time_write(state, t, t.played, c.id,
             [&](Store& store) { return store.change_completion(request).has_value(); });
}
BENCHMARK(BM_ChangeCompletion_Category)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChangeCompletion_Tournament(benchmark::State& state) {
  const auto& t = tournament();
  const auto& completed_path = completed_file();
  Store completed = open_store(completed_path);
  const auto progress = must(completed.get_tournament_progress(t.id), "progress");
  const CompletionRequest request{numbered_uuid(0x9B, 2), t.id, std::nullopt, 0, progress.version, true};
  time_write(state, t, completed_path, t.categories.front().id,
             [&](Store& store) { return store.change_completion(request).has_value(); });
}
BENCHMARK(BM_ChangeCompletion_Tournament)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The same operations on tournaments of 4, 16 and 64 categories, each half
// knockout, half groups. The one category read and written is the first
// knockout category, which every size has.

// The short mode builds only the smallest.
const std::vector<std::int64_t>& scale_sizes() {
  static const auto sizes = bench_sizes({4, 16, 64});
  return sizes;
}

const Tournament& scaled(const benchmark::State& state) {
  return tournament(static_cast<std::uint32_t>(state.range(0) / 2));
}

void BM_Scale_GetTournamentProgress(benchmark::State& state) {
  const auto& t = scaled(state);
  Store& store = reading_store(t.per_format);
  for (auto _ : state) {
    auto progress = must(store.get_tournament_progress(t.id), "progress");
    benchmark::DoNotOptimize(progress);
  }
}

void BM_Scale_GetCompetitionState(benchmark::State& state) {
  const auto& t = scaled(state);
  Store& store = reading_store(t.per_format);
  const auto& c = t.first(CompetitionFormat::knockout);
  for (auto _ : state) {
    auto answer = must(store.get_competition_state(t.id, c.id), "state");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Scale_ChangeCompletion(benchmark::State& state) {
  const auto& t = scaled(state);
  const auto& c = t.first(CompetitionFormat::knockout);
  const auto results = must(reading_store(t.per_format).get_category_results(t.id, c.id), "results");
  const CompletionRequest request{numbered_uuid(0x9B, 3), t.id, c.id, 0, results.version, true};
  time_write(state, t, t.played, c.id,
             [&](Store& store) { return store.change_completion(request).has_value(); });
}

void scale_args(benchmark::internal::Benchmark* benchmark) {
  for (const auto size : scale_sizes()) benchmark->Arg(size);
  benchmark->ArgName("categories")->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Scale_GetTournamentProgress)->Apply(scale_args);
BENCHMARK(BM_Scale_GetCompetitionState)->Apply(scale_args);
BENCHMARK(BM_Scale_ChangeCompletion)->Apply(scale_args)->UseManualTime();

// The processor time of this thread: what the work costs, without the time
// other programs on the machine hold the processor.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The three sizes side by side: each iteration times `read` on every size,
// starting with another size each time, and the counters give each size's
// median and the ratios of the larger sizes to the smallest. Within one round
// the load of the machine weighs on every size alike, so these ratios hold
// where separately timed sizes drift apart. Each timed read follows an
// untimed one of the same size (`before`, or the read itself), so that no
// size is timed on the processor caches another size has just filled. A
// figure worth reporting needs a long run (--benchmark_min_time=20).
void time_sizes_side_by_side(benchmark::State& state, const std::function<void(const Tournament&)>& read,
                             const std::function<void(const Tournament&)>& before = {}) {
  std::vector<const Tournament*> sizes;
  for (const auto size : scale_sizes()) {
    sizes.push_back(&tournament(static_cast<std::uint32_t>(size / 2)));
  }
  std::vector<std::vector<double>> seconds(sizes.size());
  std::size_t round = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const std::size_t i = (round + k) % sizes.size();
      (before ? before : read)(*sizes[i]);
      const double start = thread_cpu_seconds();
      read(*sizes[i]);
      seconds[i].push_back(thread_cpu_seconds() - start);
    }
    ++round;
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto size = std::to_string(scale_sizes()[i]);
    state.counters["ms_" + size] = median(seconds[i]) * 1e3;
    if (i > 0) {
      state.counters["ratio_" + size + "_to_" + std::to_string(scale_sizes()[0])] =
          median(seconds[i]) / median(seconds[0]);
    }
  }
}

void BM_Scale_SideBySide_GetTournamentProgress(benchmark::State& state) {
  time_sizes_side_by_side(state, [](const Tournament& t) {
    auto progress = must(reading_store(t.per_format).get_tournament_progress(t.id), "progress");
    benchmark::DoNotOptimize(progress);
  });
}
BENCHMARK(BM_Scale_SideBySide_GetTournamentProgress)->Unit(benchmark::kMillisecond);

// The competition state read again, from the facts the store kept, and, with
// `cold`, read from the file after a read of another category.
void BM_Scale_SideBySide_GetCompetitionState(benchmark::State& state, bool cold) {
  const auto read_state = [](const Tournament& t, CompetitionFormat format) {
    const auto& c = t.first(format);
    auto answer = must(reading_store(t.per_format).get_competition_state(t.id, c.id), "state");
    benchmark::DoNotOptimize(answer);
  };
  const auto read = [&](const Tournament& t) { read_state(t, CompetitionFormat::knockout); };
  const auto other = [&](const Tournament& t) { read_state(t, CompetitionFormat::groups_knockout); };
  time_sizes_side_by_side(
      state, read,
      cold ? std::function<void(const Tournament&)>(other) : std::function<void(const Tournament&)>());
}
BENCHMARK_CAPTURE(BM_Scale_SideBySide_GetCompetitionState, kept, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale_SideBySide_GetCompetitionState, cold, true)->Unit(benchmark::kMillisecond);

void BM_BareInsertTransaction(benchmark::State& state) {
  const auto work = tournament().dir / "bare.sqlite";
  fresh_copy(tournament().played, work);
  RawConnection raw(work);
  bare_transaction_seconds(raw);
  for (auto _ : state) state.SetIterationTime(bare_transaction_seconds(raw));
}
BENCHMARK(BM_BareInsertTransaction)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spinrok
