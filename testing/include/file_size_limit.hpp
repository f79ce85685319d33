#pragma once
// Writes cut off as on a full disk: a piece of a test runs in a child process
// whose files may not grow past a size.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace spinrok::testing_support {

// Runs `work` in a forked child in which a write past `limit_bytes` of a file
// fails (SIGXFSZ is ignored, so the write answers an error instead of ending
// the process), and succeeds when `work` answers true. The child leaves by
// _exit: nothing of the test's state is torn down twice, and what the child
// changed in memory stays there.
inline ::testing::AssertionResult passes_with_file_size_limit(std::size_t limit_bytes,
                                                              const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limit_bytes, limit_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "waitpid failed";
  if (!WIFEXITED(status)) {
    return ::testing::AssertionFailure() << "the child ended abnormally, status " << status;
  }
  switch (WEXITSTATUS(status)) {
    case 0:
      return ::testing::AssertionSuccess();
    case 2:
      return ::testing::AssertionFailure() << "the file-size limit could not be set";
    default:
      return ::testing::AssertionFailure() << "the work under the file-size limit failed";
  }
}

}  // namespace spinrok::testing_support
