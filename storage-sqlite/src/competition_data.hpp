#pragma once
// The stored facts of one category's competition, and the one set of them a
// store keeps between operations.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

// The stored facts of one category's competition, read in one pass.
struct CompetitionData {
  CategoryRules rules;               // the defaults when no configuration is stored
  std::uint32_t rules_revision = 0;  // 0 without a configuration row
  std::optional<CategoryDraw> draw;  // the latest draw revision
  StoredResults results;             // latest row of every match key of the draw
  GroupOrders group_orders;          // groups whose latest order is not null
  std::map<std::uint64_t, std::uint32_t> group_order_revisions;  // every order row
  FillersMap fillers;
  std::uint32_t filler_revision = 0;  // 0 without a filler row
  bool stale = false;  // the draw no longer fits the registrations, format or settings

  // The group standings derived from the facts above, once a caller has
  // derived them and kept them with the facts; nullopt when not known. They
  // depend on the draw, the rules, the group results and the group orders:
  // whatever changes one of those in memory derives them anew or clears them.
  std::optional<std::vector<GroupStanding>> standings;
};

// The facts of one category, kept with a stamp of the database file as they
// describe it, so that the next operation on the same category need not read
// them again: on a large category, reading them is most of what saving a
// result costs, and the screens read the category again after every save.
//
// The stamp is SQLite's data version of the file, which changes with every
// commit to it, this connection's own or another's, a restore included, and
// the number of rows this connection has changed, which changes with every
// write of an open transaction before its commit. While both stay the same,
// the file holds what it held when the facts were kept.
//
// Facts are handed over, not shared: taking them leaves nothing kept, so a
// caller may change what it took as it pleases, and keeps it again only when
// the file holds what it then describes.
class KeptCompetition {
 public:
  // The kept facts of the category when the file has not changed since they
  // were kept; facts that no longer hold are dropped, those of another
  // category stay kept. Only inside a transaction that has already read the
  // file, so that the data version has seen every commit before it.
  std::optional<CompetitionData> take(Connection& db, const Uuid& category_id);

  // Keeps `data` as what the file holds now for the category, in place of
  // anything kept before. The caller vouches for that: inside the transaction
  // that read the facts, before it writes, or right after a commit whose every
  // change the caller has also made to `data`.
  void keep(Connection& db, const Uuid& category_id, CompetitionData data);

 private:
  struct Stamp {
    std::uint32_t data_version = 0;
    std::int64_t changes = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static std::optional<Stamp> stamp(Connection& db);

  struct Kept {
    Uuid category_id;
    Stamp stamp;
    CompetitionData data;
  };
  std::optional<Kept> kept_;
};

}  // namespace spinrok
