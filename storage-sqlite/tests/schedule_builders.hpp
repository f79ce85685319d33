#pragma once
// A store with a competition (see competition_builders.hpp) and the schedule
// requests a client sends, each based on the version it reads just before.

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

#include "competition_builders.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok::testing_support {

// "table:key:status" of every assignment, in table order.
inline std::string tables_of(const ScheduleState& state) {
  std::string text;
  for (const auto& assignment : state.assignments) {
    if (!text.empty()) text += ' ';
    text +=
        std::to_string(assignment.table) + ':' + assignment.scheduled.key + ':' + assignment.status;
  }
  return text;
}

// The keys of the waiting matches, in order.
inline std::vector<std::string> keys_of(const std::vector<ReadyMatch>& matches) {
  std::vector<std::string> keys;
  for (const auto& match : matches) keys.push_back(match.key);
  return keys;
}

inline ScheduleAction configure(std::uint64_t tables) {
  return ScheduleAction{ScheduleConfigure{tables}};
}
inline ScheduleAction assign(std::uint32_t c, const std::string& key, std::uint64_t table,
                             std::uint32_t draw = 1) {
  return ScheduleAction{ScheduleAssign{draw_uuid(c, draw), key, table}};
}
inline ScheduleAction start(std::uint64_t table) { return ScheduleAction{ScheduleStart{table}}; }
inline ScheduleAction clear(std::uint64_t table) { return ScheduleAction{ScheduleClear{table}}; }
inline ScheduleAction remove_assignment(std::uint32_t c, const std::string& key,
                                        std::uint32_t draw = 1) {
  return ScheduleAction{ScheduleRemove{draw_uuid(c, draw), key}};
}

// The schedule of tournament 1 and the changes to it, as a client makes them.
class Scheduler {
 public:
  explicit Scheduler(Competition& competition) : c_(competition) {}

  ScheduleState schedule() {
    auto state = c_.store().get_schedule(tournament_uuid());
    EXPECT_TRUE(state.has_value()) << (state ? "" : error_code_name(state.error()));
    return state.value_or(ScheduleState{});
  }

  // A request under a new id, based on the schedule as it reads now.
  ScheduleRequest request(ScheduleAction action) {
    return ScheduleRequest{c_.next_request_id(), tournament_uuid(), schedule().version,
                           std::move(action)};
  }

  std::expected<ScheduleState, ErrorCode> change(ScheduleAction action) {
    return c_.store().change_schedule(request(std::move(action)));
  }

  // A change that must succeed.
  ScheduleState changed(ScheduleAction action) {
    auto state = change(std::move(action));
    EXPECT_TRUE(state.has_value()) << (state ? "" : error_code_name(state.error()));
    return state.value_or(ScheduleState{});
  }

  // The stored status of a match's assignment row, or "none".
  std::string row_status(std::uint32_t c, const std::string& key, std::uint32_t draw = 1) {
    return c_.scalar("SELECT COALESCE((SELECT status FROM match_assignments WHERE draw_id='" +
                     draw_uuid(c, draw).to_string() + "' AND match_key='" + key + "'),'none')");
  }

 private:
  Competition& c_;
};

}  // namespace spinrok::testing_support
