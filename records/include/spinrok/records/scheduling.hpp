#pragma once
// The tables of a tournament: the matches ready to be played, the occupied
// tables, and the changes the front end makes to them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "spinrok/common/uuid.hpp"

namespace spinrok {

// A match whose two sides are known, that is no bye and has no result yet.
struct ReadyMatch {
  Uuid category_id;
  std::string category_name;
  Uuid draw_id;
  std::string key;    // the match key
  std::string phase;  // "groups" or "knockout"
  std::uint64_t round = 0;
  Uuid first;
  Uuid second;
  std::string first_name;  // members' labels joined with " / "
  std::string second_name;
  std::vector<Uuid> players;  // the first side's members, then the second side's
  friend bool operator==(const ReadyMatch&, const ReadyMatch&) = default;
};

struct TableAssignment {
  std::uint64_t table = 0;  // 1..128
  std::string status;       // "queued" or "running"
  ReadyMatch scheduled;
  std::optional<std::string> started_at;  // none while queued
  friend bool operator==(const TableAssignment&, const TableAssignment&) = default;
};

struct ScheduleState {
  Uuid tournament_id;
  std::uint64_t table_count = 0;
  std::string version;                       // the version text a ScheduleRequest names
  std::vector<TableAssignment> assignments;  // ascending table number
  std::vector<ReadyMatch> waiting;
  bool truncated = false;  // storage stopped adding to `waiting` at a limit
  friend bool operator==(const ScheduleState&, const ScheduleState&) = default;
};

// The five kinds of change of the schedule (ScheduleAction's alternatives).
struct ScheduleConfigure {
  std::uint64_t table_count = 0;  // 0..128
  friend bool operator==(const ScheduleConfigure&, const ScheduleConfigure&) = default;
};
struct ScheduleAssign {
  Uuid draw_id;
  std::string key;
  std::uint64_t table = 0;  // 1..128
  friend bool operator==(const ScheduleAssign&, const ScheduleAssign&) = default;
};
struct ScheduleStart {
  std::uint64_t table = 0;
  friend bool operator==(const ScheduleStart&, const ScheduleStart&) = default;
};
struct ScheduleClear {
  std::uint64_t table = 0;
  friend bool operator==(const ScheduleClear&, const ScheduleClear&) = default;
};
struct ScheduleRemove {
  Uuid draw_id;
  std::string key;
  friend bool operator==(const ScheduleRemove&, const ScheduleRemove&) = default;
};

// One change of the schedule. The ranges, busy players and tables and the
// expected version are storage's to check.
struct ScheduleAction {
  using Configure = ScheduleConfigure;
  using Assign = ScheduleAssign;
  using Start = ScheduleStart;
  using Clear = ScheduleClear;
  using Remove = ScheduleRemove;

  std::variant<Configure, Assign, Start, Clear, Remove> change;
  friend bool operator==(const ScheduleAction&, const ScheduleAction&) = default;
};

struct ScheduleRequest {
  Uuid request_id;
  Uuid tournament_id;
  std::string expected_version;
  ScheduleAction action;
  friend bool operator==(const ScheduleRequest&, const ScheduleRequest&) = default;
};

// The table of every assigned match of a draw, by match key.
struct MatchTables {
  std::map<std::string, std::uint64_t> tables;
  friend bool operator==(const MatchTables&, const MatchTables&) = default;
};

}  // namespace spinrok
