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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "spinrok/records/json.hpp"

namespace spinrok {

template <class T>
class ParsedPayloads {
 public:
  // Keeps at most `byte_budget` bytes of texts; past that it starts afresh.
  explicit ParsedPayloads(std::size_t byte_budget) : budget_(byte_budget) {}

  // The record `text` reads as; nullopt when the reader refuses it.
  std::optional<T> read(std::string_view text) {
    if (const auto found = records_.find(text); found != records_.end()) return found->second;
    auto record = from_json_text<T>(text);
    if (!record) return std::nullopt;
    if (bytes_ + text.size() > budget_) {
      records_.clear();
      bytes_ = 0;
    }
    if (text.size() <= budget_) {
      bytes_ += text.size();
      records_.emplace(std::string(text), *record);
    }
    return std::move(*record);
  }

 private:
  // Every load hashes every payload of the category again (a draw alone is
  // tens of kilobytes), so the hash takes the text eight bytes at a step, in
  // four independent lanes that the processor runs side by side. Equal texts
  // are still told apart by comparing all their bytes; the hash only spreads
  // them over the buckets.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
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
      return static_cast<std::size_t>(hash);
    }
  };

  std::unordered_map<std::string, T, TextHash, std::equal_to<>> records_;
  std::size_t bytes_ = 0;
  std::size_t budget_;
};

}  // namespace spinrok
