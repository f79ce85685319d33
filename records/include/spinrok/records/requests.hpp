#pragma once
// The arguments of the replayable, revision-checked writes. The command side
// reads them from the front end; storage keeps the canonical text of what was
// read and compares a repeated request's text with it byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {

struct SaveMatchRequest {
  Uuid request_id;
  Uuid tournament_id;
  Uuid category_id;
  Uuid draw_id;
  std::uint32_t rules_revision = 0;
  std::string key;                      // the match key
  std::uint32_t expected_revision = 0;  // of the match's latest stored result; 0 for none
  MatchResult result;
  bool invalidate_downstream = false;
  friend bool operator==(const SaveMatchRequest&, const SaveMatchRequest&) = default;
};

struct GroupOrderRequest {
  Uuid request_id;
  Uuid tournament_id;
  Uuid category_id;
  Uuid draw_id;
  std::uint64_t group = 0;
  std::uint32_t expected_revision = 0;        // of the group's stored manual order
  std::uint64_t expected_result_version = 0;  // the group's entry of result_versions
  std::optional<std::vector<Uuid>> order;     // first place down; none removes the order
  bool invalidate_downstream = false;
  friend bool operator==(const GroupOrderRequest&, const GroupOrderRequest&) = default;
};

struct SaveFillersRequest {
  Uuid request_id;
  Uuid tournament_id;
  Uuid category_id;
  Uuid draw_id;
  std::uint32_t expected_revision = 0;       // the state's filler_revision
  std::uint64_t expected_match_version = 0;  // the state's match_version
  std::uint32_t rules_revision = 0;
  std::vector<std::uint32_t> order_revisions;  // the state's, one per group
  std::vector<std::uint64_t> result_versions;  // the state's, one per group
  FillersMap fillers;
  bool invalidate_downstream = false;
  friend bool operator==(const SaveFillersRequest&, const SaveFillersRequest&) = default;
};

// Completes or reopens a category, or the tournament when `category_id` is none.
struct CompletionRequest {
  Uuid request_id;
  Uuid tournament_id;
  std::optional<Uuid> category_id;
  std::uint32_t expected_revision = 0;
  std::string expected_version;
  bool complete = false;
  friend bool operator==(const CompletionRequest&, const CompletionRequest&) = default;
};

// One entry's amount that a cash settlement expects to take.
struct ExpectedCashAmount {
  Uuid entry_id;
  std::int64_t amount_minor = 0;
  friend bool operator==(const ExpectedCashAmount&, const ExpectedCashAmount&) = default;
};

}  // namespace spinrok
