#pragma once
// A flat hash index from entry id to the order in which ids were inserted.
// The draw and placement checks look up every id of a 4,096-entry category
// several times on every derivation; a node-based set would spend most of
// that time in the allocator, and a table of whole ids would not stay in cache.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "spinrok/common/uuid.hpp"

namespace spinrok {

class IdIndex {
 public:
  explicit IdIndex(std::size_t expected) {
    ids_.reserve(expected);
    table_.resize(std::bit_ceil(std::max<std::size_t>(16, expected * 2)));
  }

  // The id's position, inserting it as the next one when it is new; the
  // second value tells whether it was inserted.
  std::pair<std::size_t, bool> insert(const Uuid& id) {
    if ((ids_.size() + 1) * 2 > table_.size()) grow();
    std::size_t at = home(id);
    for (; table_[at] != 0; at = next(at)) {
      if (same(ids_[table_[at] - 1], id)) return {table_[at] - 1, false};
    }
    ids_.push_back(id);
    table_[at] = static_cast<std::uint32_t>(ids_.size());
    return {ids_.size() - 1, true};
  }

  std::optional<std::size_t> find(const Uuid& id) const {
    for (std::size_t at = home(id); table_[at] != 0; at = next(at)) {
      if (same(ids_[table_[at] - 1], id)) return table_[at] - 1;
    }
    return std::nullopt;
  }

  bool contains(const Uuid& id) const { return find(id).has_value(); }
  std::size_t size() const { return ids_.size(); }

 private:
  static bool same(const Uuid& a, const Uuid& b) {
    std::uint64_t x[2];
    std::uint64_t y[2];
    std::memcpy(x, a.bytes().data(), 16);
    std::memcpy(y, b.bytes().data(), 16);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }

  std::size_t home(const Uuid& id) const { return std::hash<Uuid>{}(id) & (table_.size() - 1); }
  std::size_t next(std::size_t at) const { return (at + 1) & (table_.size() - 1); }

  void grow() {
    table_.assign(table_.size() * 2, 0);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      std::size_t at = home(ids_[i]);
      while (table_[at] != 0) at = next(at);
      table_[at] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<Uuid> ids_;             // in insertion order
  std::vector<std::uint32_t> table_;  // 1 + position in ids_; 0 marks a free slot
};

}  // namespace spinrok
