#pragma once
// Records that exist to carry data between the command layer and the front
// end. Storage fills them from table rows; the command layer writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/cash.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/records/competition.hpp"

namespace spinrok {

// A category's stored rules; revision 0 with the default rules when none are stored.
struct CategoryConfiguration {
  Uuid category_id;
  std::uint32_t revision = 0;
  CategoryRules rules;
  friend bool operator==(const CategoryConfiguration&, const CategoryConfiguration&) = default;
};

struct CategoryEditorState {
  CategorySummary category;
  CategoryConfiguration configuration;
  bool used = false;  // the category has an entry, registered or withdrawn
  friend bool operator==(const CategoryEditorState&, const CategoryEditorState&) = default;
};

// One cash record of an entry. `amount_minor` is positive for a stored record;
// the front end's record is read as sent and checked by the use case.
struct CashRecord {
  Uuid id;
  Uuid entry_id;
  CashKind kind = CashKind::charge;
  std::int64_t amount_minor = 0;
  std::string note;
  std::string created_at;  // set by storage; ignored when the front end sends it
  friend bool operator==(const CashRecord&, const CashRecord&) = default;
};

// One player's part of a payment or refund.
struct CashAllocation {
  Uuid record_id;
  Uuid player_id;
  std::int64_t amount_minor = 0;
  friend bool operator==(const CashAllocation&, const CashAllocation&) = default;
};

struct CashLedger {
  std::vector<CashRecord> records;          // in the order they were stored
  std::vector<CashAllocation> allocations;  // by record order, then player id
  friend bool operator==(const CashLedger&, const CashLedger&) = default;
};

struct BackupFile {
  std::string name;            // the file name inside the backups folder
  std::uint64_t size = 0;      // bytes
  std::uint64_t modified = 0;  // Unix seconds; 0 when the file system does not tell
  friend bool operator==(const BackupFile&, const BackupFile&) = default;
};

// One page of the matches of one group round or one knockout round.
struct MatchPage {
  std::optional<CategoryDraw> draw;  // the latest draw; none without one
  CategoryRules rules;               // the rules the matches were derived with
  std::uint32_t rules_revision = 0;
  bool stale = false;
  std::uint64_t round_count = 0;  // rounds of the selected group or knockout
  std::uint64_t total = 0;        // matches of the selected round before paging
  std::vector<ScheduledMatch> matches;
  friend bool operator==(const MatchPage&, const MatchPage&) = default;
};

struct CategoryReport {
  CategoryResults results;
  CompetitionState competition;
  CategoryRules rules;
  friend bool operator==(const CategoryReport&, const CategoryReport&) = default;
};

}  // namespace spinrok
