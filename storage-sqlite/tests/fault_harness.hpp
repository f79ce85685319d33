#pragma once
// Fault injection for storage writes: every write must be all or nothing.
//
//   expect_clean_failure_at_every_statement(
//       [](Store& store) { ...build the state the write starts from... },
//       [](Store& store) { return store.save_player_checked(...); });
//
// The harness runs the write once cleanly for reference, then once for every
// statement it runs, with that statement failing as if SQLite had refused it
// (the commit included; a ROLLBACK is never broken, as its failure is ignored
// by design). Each broken run must answer "storage", leave every
// table exactly as it was, and leave the connection outside any transaction;
// the same call made again on that connection must then give the reference
// answer and the reference database.
//
// expect_kill_at_every_statement_leaves_before_or_after does the same with a
// process that is killed between two statements of the write: the reopened
// file must pass quick_check and hold exactly the state before the write.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "statement_hooks.hpp"
#include "store_test_support.hpp"

namespace spinrok::testing_support {

using StoreSetup = std::function<void(Store&)>;

// A dump with every time stamp masked: two runs of one write at different
// moments leave equal normalised dumps.
inline std::string normalised_dump(Connection& db) { return mask_time_stamps(dump(db)); }

// The database file a write starts from, built once by `setup`.
class WriteScenario {
 public:
  explicit WriteScenario(const StoreSetup& setup, TempPlace place = TempPlace::temporary)
      : dir_(place) {
    auto store = Store::open(base_path(), counting_uuids(500));
    EXPECT_TRUE(store.has_value());
    if (store) setup(*store);
  }
  // A fresh copy of the starting state, opened as the program would; ids that
  // the store makes count up from 1000 on every copy.
  std::filesystem::path fresh_copy(const std::string& name) const {
    const auto path = dir_ / name;
    std::filesystem::remove(path);
    std::filesystem::copy_file(base_path(), path);
    return path;
  }
  static Store open(const std::filesystem::path& path) {
    auto store = Store::open(path, counting_uuids(1000));
    if (!store) {
      // Without a store no check below means anything.
      std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), store.error().message.c_str());
      std::abort();
    }
    return std::move(*store);
  }

 private:
  std::filesystem::path base_path() const { return dir_ / "base.sqlite"; }
  TempDir dir_;
};

template <class Write>
void expect_clean_failure_at_every_statement(const StoreSetup& setup, Write&& write) {
  WriteScenario scenario(setup);

  Store reference_store = WriteScenario::open(scenario.fresh_copy("reference.sqlite"));
  const auto reference = write(reference_store);
  ASSERT_TRUE(reference.has_value()) << "the write must succeed when nothing fails";
  const auto reference_dump = normalised_dump(StoreTestAccess::connection(reference_store));

  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("statement " + std::to_string(n) + " fails");
    Store store = WriteScenario::open(scenario.fresh_copy("broken.sqlite"));
    Connection& db = StoreTestAccess::connection(store);
    const auto before = dump(db);
    // ROLLBACK is the way out of a failure, not a step of the write (its own
    // failure is ignored by design), so it is neither counted nor broken.
    std::string failed_statement;
    std::uint64_t counted = 0;
    set_statement_hook(db, [&](std::uint64_t, std::string_view sql) {
      if (sql == "ROLLBACK" || ++counted != n) return false;
      failed_statement = sql;
      return true;
    });
    const auto broken = write(store);
    set_statement_hook(db, nullptr);
    if (failed_statement.empty()) {
      // The write ran fewer than n statements: every one of them has failed once.
      ASSERT_GT(n, 1u) << "the write ran no statement";
      return;
    }
    SCOPED_TRACE(failed_statement.substr(0, 120));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), ErrorCode::storage);
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(dump_difference(before, dump(db)), "");

    StoreTestAccess::set_uuid_source(store, counting_uuids(1000));
    const auto again = write(store);
    ASSERT_TRUE(again.has_value()) << "sent again, the write must succeed";
    if constexpr (std::equality_comparable<std::remove_cvref_t<decltype(*again)>>) {
      EXPECT_TRUE(*again == *reference);
    }
    EXPECT_EQ(dump_difference(reference_dump, normalised_dump(db)), "");
  }
}

// How a child process of run_child_until_stopped ended.
struct ChildRun {
  bool stopped = false;  // it reached its stop and was killed there
  int status = 0;        // its wait status
};

// Runs `work` in a child process and kills it at the moment it chooses:
// `work` is given `stop_here`, which tells the parent and then waits to be
// killed; its return value is the child's exit code when it never stops.
// `at_stop` runs in the parent while the child waits at its stop.
template <class Work, class AtStop>
ChildRun run_child_until_stopped(Work&& work, AtStop&& at_stop) {
  ChildRun run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return run;
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork";
    return run;
  }
  if (child == 0) {
    close(pipe_ends[0]);
    const std::function<void()> stop_here = [&] {
      const char reached = 'k';
      if (::write(pipe_ends[1], &reached, 1) != 1) _exit(3);
      for (;;) pause();
    };
    _exit(work(stop_here));
  }
  close(pipe_ends[1]);
  char reached = 0;
  run.stopped = read(pipe_ends[0], &reached, 1) == 1;
  close(pipe_ends[0]);
  if (run.stopped) {
    at_stop();
    kill(child, SIGKILL);
  }
  EXPECT_EQ(waitpid(child, &run.status, 0), child);
  return run;
}

template <class Write>
void expect_kill_at_every_statement_leaves_before_or_after(const StoreSetup& setup, Write&& write) {
  // What a killed write leaves behind is a question about the files on the disk.
  WriteScenario scenario(setup, TempPlace::disk);
  std::string before;
  {
    Store store = WriteScenario::open(scenario.fresh_copy("before.sqlite"));
    before = dump(StoreTestAccess::connection(store));
  }
  std::string after;
  {
    Store store = WriteScenario::open(scenario.fresh_copy("after.sqlite"));
    ASSERT_TRUE(write(store).has_value());
    after = normalised_dump(StoreTestAccess::connection(store));
  }

  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("killed before statement " + std::to_string(n));
    const auto path = scenario.fresh_copy("killed.sqlite");
    // The child writes; at statement n it stops there to be killed.
    const auto run = run_child_until_stopped(
        [&](const std::function<void()>& stop_here) {
          auto store = Store::open(path, counting_uuids(1000));
          if (!store) return 2;
          set_statement_hook(StoreTestAccess::connection(*store),
                             [&](std::uint64_t number, std::string_view) {
                               if (number == n) stop_here();
                               return false;
                             });
          return write(*store).has_value() ? 0 : 4;
        },
        [] {});
    const bool killed = run.stopped;
    const int status = run.status;

    Store reopened = WriteScenario::open(path);
    Connection& db = StoreTestAccess::connection(reopened);
    RawDb check(path);
    EXPECT_EQ(check.scalar("PRAGMA quick_check"), "ok");
    if (!killed) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed";
      EXPECT_EQ(dump_difference(after, normalised_dump(db)), "");
      ASSERT_GT(n, 2u) << "the write ran too few statements to be interrupted";
      return;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dump_difference(before, dump(db)), "")
        << "a write killed before its commit leaves nothing";
  }
}

}  // namespace spinrok::testing_support
