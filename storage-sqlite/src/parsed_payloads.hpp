#pragma once
// Stored payloads read once per distinct text.
//
// Every operation on a category's competition reads all of its latest results
// and its draw again, and the same texts come back each time: the rows are
// only ever appended. Reading a text as its record is a pure function of the
// text's bytes, so the record read from a text is kept and handed out as a
// copy when a byte-identical text comes back, instead of running the JSON
// reader over it again. The key is the whole text: a row that holds other
// bytes (another result, a restored or damaged file) is read anew, and a text
// that the reader refuses is never kept, so it fails every time it is read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "competition_data.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {

template <class T>
class ParsedPayloads {
 public:
  // Keeps at most `byte_budget` bytes of texts; past that it starts afresh.
  explicit ParsedPayloads(std::size_t byte_budget) : budget_(byte_budget) {}

  // The record `text` reads as; nullopt when the reader refuses it.
  std::optional<T> read(std::string_view text) {
    const std::uint64_t hash = text_hash(text);
    if (const auto found = records_.find(hash);
        found != records_.end() && found->second.text == text) {
      return found->second.record;
    }
    auto record = from_json_text<T>(text);
    if (!record) return std::nullopt;
    keep(hash, text, *record);
    return std::move(*record);
  }

 private:
  struct Kept {
    std::string text;
    T record;
  };

  // A text whose hash another kept text already has takes that one's place:
  // both are still answered as themselves, the other one by reading it anew.
  void keep(std::uint64_t hash, std::string_view text, const T& record) {
    if (text.size() > budget_) return;
    if (const auto taken = records_.find(hash); taken != records_.end()) {
      bytes_ -= taken->second.text.size();
      records_.erase(taken);
    }
    if (bytes_ + text.size() > budget_) {
      records_.clear();
      bytes_ = 0;
    }
    bytes_ += text.size();
    records_.emplace(hash, Kept{std::string(text), record});
  }

  // Every load hashes every payload of the category again (a draw alone is
  // tens of kilobytes), so the hash takes the text eight bytes at a step, in
  // four independent lanes that the processor runs side by side. The table
  // is keyed by the hash itself, so a lookup reads no kept text but the one
  // it compares all the bytes of.
  static std::uint64_t text_hash(std::string_view text) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
      hash = (hash ^ word) * kMultiplier;
      return hash ^ (hash >> 32);
    };
    const auto word_at = [](const char* bytes, std::size_t size) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes, size);
      return word;
    };
    const char* bytes = text.data();
    std::size_t left = text.size();
    std::uint64_t lanes[4] = {text.size(), 1, 2, 3};
    for (; left >= 32; left -= 32, bytes += 32) {
      for (int lane = 0; lane < 4; ++lane) {
        lanes[lane] = mix(lanes[lane], word_at(bytes + 8 * lane, 8));
      }
    }
    std::uint64_t hash = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
    for (; left >= 8; left -= 8, bytes += 8) hash = mix(hash, word_at(bytes, 8));
    if (left > 0) hash = mix(hash, word_at(bytes, left));
    return hash;
  }

  // The key is already a well-spread hash.
  struct AsIs {
    std::size_t operator()(std::uint64_t hash) const noexcept {
      return static_cast<std::size_t>(hash);
    }
  };

  std::unordered_map<std::uint64_t, Kept, AsIs> records_;
  std::size_t bytes_ = 0;
  std::size_t budget_;
};

// What one store keeps of what it has read: the parsed payloads, each kind
// within a few times what a large tournament holds, and the facts of the one
// category it read last. They belong to the store and are used only by its
// caller of the moment, under the same rule as its connection.
struct PayloadCaches {
  ParsedPayloads<MatchResult> results{std::size_t{32} << 20};
  ParsedPayloads<CategoryDraw> draws{std::size_t{8} << 20};
  // A tournament's progress reads every completed category's snapshot, each
  // holding the category's whole draw.
  ParsedPayloads<CategoryResults> snapshots{std::size_t{16} << 20};
  KeptCompetition competition;
};

}  // namespace spinrok
