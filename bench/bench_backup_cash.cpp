// The cash ledger of a large tournament, and the manual backup and the
// restore of a 100 MB database, each beside SQLite's own online backup of the
// same file run in one step without pauses: the ratio shows what the pauses
// that let other programs use the files cost.
//
// The restore of an event: a tournament of 864 players, each with a photo
// saved through the player editor's save, a cover, eight categories played
// through, half of them completed, about 100 MB in all. Before the stage
// replaces the live content, the restore reads every value of it as the
// program reads it, photos decoded. That check is timed inside the restore
// itself, beside the restore's own read of the file (the paced copy of the
// backup into the stage) and beside a bare read of every row of the backup
// through SQLite: the counters check_to_stage_copy, check_to_bare_read and
// check_share (of the whole restore).
//
// In the short mode of CI (bench_short_mode.hpp) the databases are a few MB
// instead, so that the run stays quick.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "backup_internal.hpp"
#include "bench_ids.hpp"
#include "bench_short_mode.hpp"
#include "spinrok/common/base64.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;

const int database_megabytes = bench_short_mode() ? 4 : 100;
const std::uint32_t event_players = bench_short_mode() ? 16 : 864;

// Deterministic ids: 00000000-0000-4000-8000-<n in hex>.
Uuid bench_uuid(std::uint64_t n) {
  Uuid::Bytes bytes{};
  bytes[6] = 0x40;
  bytes[8] = 0x80;
  for (int i = 0; i < 6; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  return Uuid(bytes);
}

UuidSource counting(std::uint64_t first) {
  return [next = first]() mutable { return bench_uuid(next++); };
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::abort();
  }
}

// Runs SQL on a database file with a connection of its own.
void run_sql(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "open");
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", message ? message : "");
    must(false, "sql");
  }
  sqlite3_close(db);
}

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "spinrok-bench-XXXXXX").string();
    must(mkdtemp(pattern.data()) != nullptr, "temporary folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A live database in a folder of its own, its store, and the backup of it
// that the benchmarks restore.
struct LiveFiles {
  Folder folder;
  fs::path live = folder.path() / "spinrok.sqlite";
  fs::path backups = folder.path() / "backups";
  std::unique_ptr<Store> store;
  BackupFile backup;

  // Removes every backup but that one, so that runs do not fill the disk.
  void prune() {
    for (const auto& entry : fs::directory_iterator(backups)) {
      if (entry.path().filename() != backup.name) fs::remove(entry.path());
    }
  }
};

// A live database of about `database_megabytes` (players with long notes,
// as a directory with photos grows; 214 of them fill a megabyte), its
// store, and a manual backup of it.
struct BackupScene : LiveFiles {
  BackupScene() {
    must(Store::open(live, counting(1)).has_value(), "create");
    run_sql(live, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(database_megabytes * 214) +
                      ") INSERT INTO players (id, name, club, notes) SELECT "
                      "printf('00000000-0000-4000-8000-%012x', i), 'Player ' || i, 'Club', "
                      "hex(randomblob(2000)) FROM n; COMMIT;");
    auto opened = Store::open(live, counting(1'000'000));
    must(opened.has_value(), "open");
    store = std::make_unique<Store>(std::move(*opened));
    auto made = create_backup_file(*store, backups, kManualBackup);
    must(made.has_value(), "first backup");
    backup = *made;
  }
};

BackupScene& backup_scene() {
  static BackupScene scene;
  return scene;
}

void label(benchmark::State& state) {
  state.SetLabel(std::to_string(database_megabytes) + " MB");
  state.counters["MB"] = static_cast<double>(backup_scene().backup.size) / 1e6;
}

void BM_manual_backup(benchmark::State& state) {
  auto& scene = backup_scene();
  for (auto _ : state) {
    auto made = create_backup_file(*scene.store, scene.backups, kManualBackup);
    must(made.has_value(), "backup");
    state.PauseTiming();
    scene.prune();
    state.ResumeTiming();
  }
  label(state);
}
BENCHMARK(BM_manual_backup)->Unit(benchmark::kMillisecond);

// The same file copied by sqlite3_backup in one step, without pauses or sync.
void BM_sqlite_backup_unpaced(benchmark::State& state) {
  auto& scene = backup_scene();
  const auto target_path = scene.folder.path() / "unpaced.sqlite";
  sqlite3* source = nullptr;
  must(sqlite3_open(scene.live.c_str(), &source) == SQLITE_OK, "open source");
  for (auto _ : state) {
    sqlite3* target = nullptr;
    must(sqlite3_open(target_path.c_str(), &target) == SQLITE_OK, "open target");
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    must(backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE, "copy");
    sqlite3_backup_finish(backup);
    sqlite3_close(target);
    state.PauseTiming();
    fs::remove(target_path);
    state.ResumeTiming();
  }
  sqlite3_close(source);
  label(state);
}
BENCHMARK(BM_sqlite_backup_unpaced)->Unit(benchmark::kMillisecond);

// A restore of the listed backup: stage copy, migration check, schema
// comparison, foreign-key check, before-restore backup and the copy into the
// live database.
void BM_restore(benchmark::State& state) {
  auto& scene = backup_scene();
  for (auto _ : state) {
    must(restore_listed_backup(*scene.store, scene.backups, scene.backup.name).has_value(), "restore");
    state.PauseTiming();
    scene.prune();
    state.ResumeTiming();
  }
  label(state);
}
BENCHMARK(BM_restore)->Unit(benchmark::kMillisecond);

// The backup file copied into the live database by sqlite3_backup in one step.
void BM_sqlite_restore_unpaced(benchmark::State& state) {
  auto& scene = backup_scene();
  sqlite3* source = nullptr;
  const auto backup_path = scene.backups / scene.backup.name;
  must(sqlite3_open_v2(backup_path.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
       "open backup");
  sqlite3* live = nullptr;
  must(sqlite3_open(scene.live.c_str(), &live) == SQLITE_OK, "open live");
  for (auto _ : state) {
    sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
    must(backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE, "copy");
    sqlite3_backup_finish(backup);
  }
  sqlite3_close(live);
  sqlite3_close(source);
  label(state);
}
BENCHMARK(BM_sqlite_restore_unpaced)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The restore of an event

// A JPEG data URL of a picture with soft shapes, shading and some grain, much
// as the crop dialog encodes a photo (quality 80); `seed` makes each one
// different.
std::string jpeg_data_url(int width, int height, std::uint32_t seed) {
  std::vector<JSAMPLE> pixels(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double shade =
            128 + 60 * std::sin((x + 3 * c + seed % 97) / 37.0) * std::cos((y + seed % 53) / (23.0 + c));
        const int grain = static_cast<int>(noise >> 28) - 8;
        const int value = static_cast<int>(shade) + grain;
        pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<JSAMPLE>(std::clamp(value, 0, 255));
      }
    }
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &pixels[static_cast<std::size_t>(cinfo.next_scanline) * width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const std::string url = "data:image/jpeg;base64," + base64_encode(std::span(out, size));
  std::free(out);
  return url;
}

template <class T>
T must_have(std::expected<T, ErrorCode> value, const char* what) {
  must(value.has_value(), what);
  return std::move(*value);
}

// The event, its store and a manual backup of it. Categories 0..3 are
// knockouts of 64 entries, 4..7 sixteen groups of four feeding a bracket of
// 32; every match is played through save_match_result, and the knockouts are
// completed. Category c draws on players 64c .. 64c + 63 (modulo the players).
struct EventScene : LiveFiles {
  Uuid tournament = numbered_uuid(0x70, 1);
  std::uint32_t requests = 0;

  EventScene() {
    auto opened = Store::open(live, counting(50'000'000));
    must(opened.has_value(), "open");
    store = std::make_unique<Store>(std::move(*opened));
    TournamentSummary summary;
    summary.id = tournament;
    summary.name = "Event Open";
    summary.cover = jpeg_data_url(1024, 576, 1);
    must(store->insert_tournament(summary).has_value(), "tournament");
    for (std::uint32_t p = 0; p < event_players; ++p) {
      Player player;
      player.id = numbered_uuid(0xB0, p);
      player.name = "Igrač " + std::to_string(p);
      player.club = "STK Spin";
      player.profile.birth_year = 1980 + p % 30;
      player.profile.city = "Novi Sad";
      player.profile.photo = jpeg_data_url(512, 512, 100 + p);
      must(store->save_player_checked(request_id(), player, std::nullopt).has_value(), "player");
    }
    const std::uint32_t entries = std::min<std::uint32_t>(64, event_players);
    for (std::uint32_t c = 0; c < 8; ++c) add_category(c, entries);
    auto made = create_backup_file(*store, backups, kManualBackup);
    must(made.has_value(), "event backup");
    backup = *made;
  }

  Uuid request_id() { return numbered_uuid(0x9A, ++requests); }

  void add_category(std::uint32_t c, std::uint32_t entries) {
    const bool groups = c >= 4;
    CategorySummary category;
    category.id = numbered_uuid(0xCA, c);
    category.name = "Category " + std::to_string(c);
    category.format = groups ? CompetitionFormat::groups_knockout : CompetitionFormat::knockout;
    CategoryRules rules = default_rules();
    if (groups) {
      rules.group_count = entries / 4;
      rules.qualifiers_per_group = 2;
    }
    must(store->create_category_with_rules(tournament, category, rules).has_value(), "category");
    std::vector<Entry> registered;
    for (std::uint32_t e = 0; e < entries; ++e) {
      const std::uint32_t p = (c * 64 + e) % event_players;
      registered.push_back(
          Entry{numbered_uuid(0xE0, c * 1000 + e),
                category.id,
                EntryStatus::registered,
                {EntryMember{numbered_uuid(0xB0, p), "Igrač " + std::to_string(p), "STK Spin", false}}});
    }
    must(store->insert_entries(registered).has_value(), "entries");
    CategoryDraw draw;
    draw.id = numbered_uuid(0xD0, c);
    draw.category_id = category.id;
    draw.format = category.format;
    draw.mode = DrawMode::manual;
    draw.random_seed = numbered_uuid(0x5E, c);
    draw.participants = registered;
    if (groups) {
      draw.settings = {rules.group_count, rules.qualifiers_per_group};
      for (std::uint64_t g = 0; g < rules.group_count; ++g) {
        DrawSection group;
        for (std::uint64_t place = 0; place < 4; ++place) {
          group.push_back(registered[g * 4 + place].id);
        }
        draw.sections.push_back(std::move(group));
      }
    } else {
      DrawSection bracket;
      for (const auto& entry : registered) bracket.push_back(entry.id);
      draw.sections.push_back(std::move(bracket));
    }
    draw = must_have(store->save_category_draw(draw, 0), "draw");
    const auto revision = must_have(store->get_category_rules(category.id), "rules").revision;

    const auto save = [&](const ScheduledMatch& match) {
      SaveMatchRequest request;
      request.request_id = request_id();
      request.tournament_id = tournament;
      request.category_id = category.id;
      request.draw_id = draw.id;
      request.rules_revision = revision;
      request.key = match.key;
      request.expected_revision = match.revision;
      request.result = MatchResult{*match.first,
                                   *match.second,
                                   *match.first,
                                   MatchOutcome::played,
                                   {{11, 7}, {11, 9}, {8, 11}, {11, 5}},
                                   rules};
      must(store->save_match_result(request).has_value(), "result");
    };
    if (groups) {
      for (std::uint64_t g = 0; g < rules.group_count; ++g) {
        for (std::uint64_t round = 0; round < 3; ++round) {
          for (const auto& match : group_round_matches(draw, g, round, {})) save(match);
        }
      }
    }
    for (bool played = true; played;) {
      played = false;
      for (const auto& match :
           must_have(store->get_competition_state(tournament, category.id), "state").matches) {
        if (match.bye || match.result || !match.first || !match.second) continue;
        save(match);
        played = true;
      }
    }
    if (!groups) {
      const auto results = must_have(store->get_category_results(tournament, category.id), "results");
      must(store
               ->change_completion({request_id(), tournament, category.id, results.completion.revision,
                                    results.version, true})
               .has_value(),
           "completion");
    }
  }
};

EventScene& event_scene() {
  static EventScene scene;
  return scene;
}

// Every row of every table of the file read through SQLite, each value's
// bytes touched: what a check that reads every value cannot do without.
void read_every_row(const fs::path& path) {
  sqlite3* db = nullptr;
  must(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  must(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='table'", -1, &list, nullptr) ==
           SQLITE_OK,
       "tables");
  while (sqlite3_step(list) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  }
  sqlite3_finalize(list);
  std::size_t bytes = 0;
  for (const auto& table : tables) {
    sqlite3_stmt* rows = nullptr;
    must(sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr) == SQLITE_OK,
         "rows");
    while (sqlite3_step(rows) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(rows); ++i) {
        if (sqlite3_column_type(rows, i) == SQLITE_TEXT) {
          const auto* text = sqlite3_column_text(rows, i);
          const int size = sqlite3_column_bytes(rows, i);
          for (int at = 0; at < size; at += 64) bytes += text[at];
        }
      }
    }
    sqlite3_finalize(rows);
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_close(db);
}

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The restore of the event's backup, with the time of each of its steps.
void BM_restore_event(benchmark::State& state) {
  auto& scene = event_scene();
  const auto path = scene.backups / scene.backup.name;
  double check = 0;
  double stage_copy = 0;
  double restore = 0;
  double bare_read = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    std::map<RestoreStep, Clock::time_point> reached;
    BackupEnvironment environment;
    environment.fail_step = [&](RestoreStep step) {
      reached[step] = Clock::now();
      return false;
    };
    const auto started = Clock::now();
    must(validate_and_restore_backup(*scene.store, scene.backups, path, environment).has_value(), "restore");
    const auto finished = Clock::now();
    state.PauseTiming();
    restore += seconds_between(started, finished);
    check +=
        seconds_between(reached.at(RestoreStep::read_stage_values), reached.at(RestoreStep::backup_live));
    stage_copy +=
        seconds_between(reached.at(RestoreStep::copy_to_stage), reached.at(RestoreStep::migrate_stage));
    const auto read_started = Clock::now();
    read_every_row(path);
    bare_read += seconds_between(read_started, Clock::now());
    scene.prune();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(std::to_string(event_players) + " players");
  state.counters["MB"] = static_cast<double>(scene.backup.size) / 1e6;
  state.counters["check_ms"] = 1e3 * check / runs;
  state.counters["stage_copy_ms"] = 1e3 * stage_copy / runs;
  state.counters["bare_read_ms"] = 1e3 * bare_read / runs;
  state.counters["check_to_stage_copy"] = check / stage_copy;
  state.counters["check_to_bare_read"] = check / bare_read;
  state.counters["check_share"] = check / restore;
}
BENCHMARK(BM_restore_event)->Unit(benchmark::kMillisecond);

// A tournament of 2,000 entries (1,000 singles and 1,000 pairs), each with
// its fee charge; a third paid at the desk and a third settled per player.
struct CashScene {
  Folder folder;
  std::unique_ptr<Store> store;
  Uuid tournament = bench_uuid(1);

  CashScene() {
    const auto path = folder.path() / "spinrok.sqlite";
    auto opened = Store::open(path, counting(10'000'000));
    must(opened.has_value(), "open");
    store = std::make_unique<Store>(std::move(*opened));
    TournamentSummary summary;
    summary.id = tournament;
    summary.name = "Open";
    must(store->insert_tournament(summary).has_value(), "tournament");
    for (std::uint64_t c = 0; c < 2; ++c) {
      CategorySummary category;
      category.id = bench_uuid(10 + c);
      category.name = c == 0 ? "Singles" : "Doubles";
      category.discipline = c == 0 ? Discipline::singles : Discipline::doubles;
      category.fee_minor = 1501;
      must(store->add_category(tournament, category).has_value(), "category");
    }
    std::string players = "INSERT INTO players (id, name, club) VALUES ";
    for (std::uint64_t p = 0; p < 3000; ++p) {
      players += (p ? ",('" : "('") + bench_uuid(100'000 + p).to_string() + "','Player','Club')";
    }
    run_sql(path, players);
    std::vector<Entry> entries;
    for (std::uint64_t e = 0; e < 2000; ++e) {
      Entry entry;
      entry.id = bench_uuid(200'000 + e);
      entry.category_id = bench_uuid(e < 1000 ? 10 : 11);
      const std::uint64_t first = e < 1000 ? e : 1000 + 2 * (e - 1000);
      entry.members.push_back({bench_uuid(100'000 + first), "Player", "Club", false});
      if (e >= 1000) entry.members.push_back({bench_uuid(100'001 + first), "Player", "Club", false});
      entries.push_back(entry);
    }
    must(store->insert_entries(entries).has_value(), "entries");
    // The payments and settlements are written as the cash desk would write
    // them, in one transaction so that the set-up stays quick.
    std::string history = "BEGIN;";
    for (std::uint64_t e = 0; e < 2000; ++e) {
      const std::string entry_id = entries[e].id.to_string();
      if (e % 3 == 0) {
        history += "INSERT INTO cash_records (id,entry_id,kind,amount_minor,note) VALUES ('" +
                   bench_uuid(300'000 + e).to_string() + "','" + entry_id + "','payment',700,'Cash');";
      } else if (e % 3 == 1) {
        for (std::size_t m = 0; m < entries[e].members.size(); ++m) {
          const std::string record = bench_uuid(400'000 + 2 * e + m).to_string();
          const std::string player = entries[e].members[m].id.to_string();
          const std::string share = entries[e].members.size() == 1 ? "1501" : m == 0 ? "751" : "750";
          history += "INSERT INTO cash_records (id,entry_id,kind,amount_minor,note) VALUES ('" + record +
                     "','" + entry_id + "','payment'," + share + ",'');" +
                     "INSERT INTO cash_allocations VALUES ('" + record + "','" + player + "'," + share + ");";
        }
      }
    }
    run_sql(path, history + "COMMIT;");
  }
};

void BM_cash_ledger(benchmark::State& state) {
  static CashScene scene;
  std::size_t records = 0;
  for (auto _ : state) {
    auto ledger = scene.store->cash_ledger(scene.tournament);
    must(ledger.has_value(), "ledger");
    records = ledger->records.size();
    benchmark::DoNotOptimize(ledger);
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_cash_ledger)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spinrok
