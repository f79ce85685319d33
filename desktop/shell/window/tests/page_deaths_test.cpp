/*
 * Feeds series of page deaths to PageDeaths and checks after each one whether it gives up. The
 * times are made up from a fixed start, so no case waits for a real minute.
 */
#include "page_deaths.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace spinrok {
namespace {

TEST(PageDeaths, GivesUpOnTheThirdDeathWithinAMinute) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::vector<int> at_ms;      // one death each
    std::vector<bool> gives_up;  // after each death
  };
  // The window is open at its far end: with deaths at 0 and 30'000 ms, a third at 59'999 gives up,
  // while one at 60'000 no longer counts the first.
  const Case cases[] = {
      {"one death", {0}, {false}},
      {"two at once", {0, 10}, {false, false}},
      {"three at once", {0, 10, 20}, {false, false, true}},
      {"three within the minute", {0, 30'000, 59'999}, {false, false, true}},
      {"the first has aged out", {0, 30'000, 60'000}, {false, false, false}},
      {"spread over an afternoon", {0, 61'000, 122'000, 183'000}, {false, false, false, false}},
      {"an old one and a burst", {0, 80'000, 130'000, 130'500}, {false, false, false, true}},
      {"every death after giving up", {0, 1, 2, 3}, {false, false, true, true}},
  };
  for (const auto& c : cases) {
    // Deaths add up inside the object, so each case needs a new one.
    PageDeaths deaths;
    const PageDeaths::Clock::time_point start{};
    for (std::size_t i = 0; i < c.at_ms.size(); ++i) {
      EXPECT_EQ(deaths.give_up_after(start + milliseconds(c.at_ms[i])), c.gives_up[i])
          << c.what << ", death " << i;
    }
  }
}

}  // namespace
}  // namespace spinrok
