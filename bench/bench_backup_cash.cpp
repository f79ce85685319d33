// The cash ledger of a large tournament, and the manual backup and the
// restore of a 100 MB database, each beside SQLite's own online backup of the
// same file run in one step without pauses: the ratio shows what the pauses
// that let other programs use the files cost.
//
// In the short mode of CI (bench_short_mode.hpp) the database is 4 MB
// instead, so that the run stays quick.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_short_mode.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;

const int database_megabytes = bench_short_mode() ? 4 : 100;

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

// A live database of about `database_megabytes` (players with long notes,
// as a directory with photos grows; 214 of them fill a megabyte), its
// store, and a manual backup of it.
struct BackupScene {
  Folder folder;
  fs::path live = folder.path() / "spinrok.sqlite";
  fs::path backups = folder.path() / "backups";
  std::unique_ptr<Store> store;
  BackupFile backup;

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

  // Removes every backup but the first, so that runs do not fill the disk.
  void prune() {
    for (const auto& entry : fs::directory_iterator(backups)) {
      if (entry.path().filename() != backup.name) fs::remove(entry.path());
    }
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
