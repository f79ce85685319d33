#pragma once
// Runs work on the calling thread while another thread signals it over and
// over with a signal whose handler leaves EINTR in errno, as WebKit's handler
// does when it stops a thread for its JavaScript collector.
// Code that takes errno for the verdict of a call it just made (the JSON
// reader's strtoull) then sees a failure that did not happen.

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

namespace spinrok::testing_support {

inline void leave_eintr(int) { errno = EINTR; }

template <class Work>
void under_errno_signals(Work&& work) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = leave_eintr;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR2, &action, &before);
  std::atomic<bool> done{false};
  const pthread_t target = pthread_self();
  std::thread sender([&] {
    while (!done.load()) {
      pthread_kill(target, SIGUSR2);
      std::this_thread::yield();
    }
  });
  work();
  done = true;
  sender.join();
  // A signal still on its way is taken here, before the old handler returns.
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
  const timespec now{};
  while (sigtimedwait(&usr2, nullptr, &now) == SIGUSR2) {
  }
  sigaction(SIGUSR2, &before, nullptr);
  pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
}

}  // namespace spinrok::testing_support
