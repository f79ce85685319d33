#pragma once
// When a window's page has died once too often. The shell loads a page again
// each time its web process ends unexpectedly; a page that keeps dying soon
// after being loaded would only die again, so on the third death within a
// minute the shell gives up on it.

#include <chrono>
#include <deque>

namespace spinrok {

class PageDeaths {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int deaths_to_give_up = 3;
  static constexpr std::chrono::seconds span{60};

  // Counts a death at `now`; true when it is the third within `span`, and
  // loading the page again is no use.
  bool give_up_after(Clock::time_point now) {
    recent_.push_back(now);
    while (now - recent_.front() >= span) recent_.pop_front();
    return static_cast<int>(recent_.size()) >= deaths_to_give_up;
  }

 private:
  std::deque<Clock::time_point> recent_;
};

}  // namespace spinrok
