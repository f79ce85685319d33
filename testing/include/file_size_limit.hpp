#pragma once
// Writes cut off as on a full disk, or by a kill: a piece of a test runs in a
// child process whose files may not grow past a size.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace spinrok::testing_support {

// The wait status of a forked child that runs `work` (its answer is the exit
// code) with its files limited to `limit_bytes`: a write past the limit ends
// the child with SIGXFSZ, as a kill would, or with SIGXFSZ ignored fails as
// on a full disk. Exit code 2: the limits could not be set. The child leaves
// by _exit: nothing of the test's state is torn down twice, and what the child
// changed in memory stays there. No core file is left of it.
inline std::optional<int> status_with_file_size_limit(std::size_t limit_bytes, bool killed_at_limit,
                                                      const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    signal(SIGXFSZ, killed_at_limit ? SIG_DFL : SIG_IGN);
    const rlimit no_core{0, 0};
    const rlimit limit{limit_bytes, limit_bytes};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return std::nullopt;
  return status;
}

// Runs `work` in a forked child in which a write past `limit_bytes` of a file
// fails (SIGXFSZ is ignored, so the write answers an error instead of ending
// the process), and succeeds when `work` answers true.
inline ::testing::AssertionResult passes_with_file_size_limit(std::size_t limit_bytes,
                                                              const std::function<bool()>& work) {
  const auto status = status_with_file_size_limit(limit_bytes, false, work);
  if (!status) return ::testing::AssertionFailure() << "the child could not be run";
  if (!WIFEXITED(*status)) {
    return ::testing::AssertionFailure() << "the child ended abnormally, status " << *status;
  }
  switch (WEXITSTATUS(*status)) {
    case 0:
      return ::testing::AssertionSuccess();
    case 2:
      return ::testing::AssertionFailure() << "the file-size limit could not be set";
    default:
      return ::testing::AssertionFailure() << "the work under the file-size limit failed";
  }
}

// Runs `work` in a forked child that the system kills as it writes past
// `limit_bytes` of a file: a process killed part-way through a write, at a
// known point. Succeeds when the child ended so.
inline ::testing::AssertionResult killed_at_file_size_limit(std::size_t limit_bytes,
                                                            const std::function<void()>& work) {
  const auto status = status_with_file_size_limit(limit_bytes, true, [&] {
    work();
    return true;
  });
  if (!status) return ::testing::AssertionFailure() << "the child could not be run";
  if (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGXFSZ) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the child was not killed at the limit, status " << *status;
}

}  // namespace spinrok::testing_support
