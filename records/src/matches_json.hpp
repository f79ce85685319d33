/*
 * Describes how draw and match types look in JSON, in two ways: plain records only list their keys
 * and member pointers, while the filler types write and read themselves by hand. The reads are
 * templates over a source, so the same code serves a stored tape and a parsed command argument.
 * Reading a fillers map turns each key's text back into a slot number, then hands the value to the
 * choice codec. A false return at any step ends the whole read.
 */
#pragma once
// Set scores, match results, scheduled matches, filler choices and the
// fillers map.

#include <bit>

#include "rules_draws_json.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok::json {

template <>
struct Schema<SetScore> {
  static constexpr std::string_view name = "struct SetScore";
  static constexpr auto fields = std::tuple{
      field("first", &SetScore::first),
      field("second", &SetScore::second),
  };
};

template <>
struct Schema<MatchResult> {
  static constexpr std::string_view name = "struct MatchResult";
  static constexpr auto fields = std::tuple{
      field("first", &MatchResult::first),   field("second", &MatchResult::second),
      field("winner", &MatchResult::winner), field("outcome", &MatchResult::outcome),
      field("sets", &MatchResult::sets),     field("rules", &MatchResult::rules),
  };
};

template <>
struct Schema<ScheduledMatch> {
  static constexpr std::string_view name = "struct ScheduledMatch";
  static constexpr auto fields = std::tuple{
      field("key", &ScheduledMatch::key),
      field("round", &ScheduledMatch::round),
      field("position", &ScheduledMatch::position),
      field("first", &ScheduledMatch::first, Absent::null),
      field("second", &ScheduledMatch::second, Absent::null),
      field("bye", &ScheduledMatch::bye),
      field("result", &ScheduledMatch::result, Absent::null),
      field("revision", &ScheduledMatch::revision),
  };
};

// Adjacently tagged: `kind` names the variant and, for an entry, `entry_id`
// holds its content; a bye has no content and is written without `entry_id`.
template <>
struct Codec<FillerChoice> {
  static constexpr std::string_view name = "adjacently tagged enum FillerChoice";

  static void write(std::string& out, const FillerChoice& choice) {
    // The id is ignored for a bye, so a stale `entry_id` in the choice cannot reach the text.
    if (choice.kind == FillerKind::bye) {
      out.append("{\"kind\":\"bye\"}");
      return;
    }
    out.append("{\"kind\":\"entry\",\"entry_id\":");
    write_uuid(out, choice.entry_id);
    out.push_back('}');
  }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, FillerChoice& out) {
    switch (r.source.kind(v)) {
      case Kind::object:
        // `leave` runs only after a successful read; a failure returns at once with the level
        // still entered.
        if (!r.enter() || !read_object(r, v, out)) return false;
        r.leave();
        return true;
      case Kind::array:
        if (!r.enter() || !read_array(r, v, out)) return false;
        r.leave();
        return true;
      default:
        return invalid_type(r, v, name);
    }
  }

 private:
  // The tag and the content may come in either order; the content is read
  // once the tag is known.
  template <class S>
  static bool read_object(Reader<S>& r, typename S::Value v, FillerChoice& out) {
    bool have_kind = false;
    bool have_content = false;
    // Only the handle is kept until the tag is known. For `{"entry_id":X,"kind":"entry"}` the
    // first key stores X, and the `kind` branch then reads it; in the other order the `entry_id`
    // branch does. Either way the content is read once. Keys other than these two are passed over.
    typename S::Value content{};
    auto members = r.source.members(v);
    std::string_view key;
    typename S::Value value{};
    while (members.next(key, value)) {
      if (key == "kind") {
        if (have_kind) return r.fail(duplicate_field("kind"));
        have_kind = true;
        if (!Codec<FillerKind>::read(r, value, out.kind)) return false;
        if (have_content && !read_content(r, content, out)) return false;
      } else if (key == "entry_id") {
        if (have_content) return r.fail(duplicate_field("entry_id"));
        have_content = true;
        content = value;
        if (have_kind && !read_content(r, content, out)) return false;
      }
    }
    // This check must come first: without the tag, `out.kind` still holds whatever the caller
    // passed in.
    if (!have_kind) return r.fail(missing_field("kind"));
    if (!have_content && out.kind == FillerKind::entry) return r.fail(missing_field("entry_id"));
    // Only a bye gets here without content. Clearing the id removes one left from an earlier use
    // of `out`.
    if (!have_content) out.entry_id = Uuid{};
    return true;
  }

  // [variant, content]; the variant only as its text here.
  template <class S>
  static bool read_array(Reader<S>& r, typename S::Value v, FillerChoice& out) {
    auto elements = r.source.elements(v);
    typename S::Value tag{};
    typename S::Value content{};
    if (!elements.next(tag)) return r.fail(invalid_length(0, name));
    if (r.source.kind(tag) != Kind::string) return invalid_type(r, tag, "variant identifier");
    // The kind has to be set before `read_content`, which chooses the expected content by it.
    if (!match_variant(r, r.source.string(tag), out.kind)) return false;
    // Unlike the object form, the array form needs the content even for a bye: `["bye",null]` is
    // read, `["bye"]` fails with length 1.
    if (!elements.next(content)) return r.fail(invalid_length(1, name));
    if (!read_content(r, content, out)) return false;
    typename S::Value surplus{};
    if (elements.next(surplus)) return surplus_elements(r, v);
    return true;
  }

  template <class S>
  static bool read_content(Reader<S>& r, typename S::Value content, FillerChoice& out) {
    if (out.kind == FillerKind::entry) return Codec<Uuid>::read(r, content, out.entry_id);
    if (r.source.kind(content) != Kind::null) {
      return invalid_type(r, content, "unit variant FillerChoice::Bye");
    }
    out.entry_id = Uuid{};
    return true;
  }
};

// The slot index as a JSON number inside the key's quotes, or a failure.
bool parse_slot_key(std::string_view key, Kind& kind, std::uint64_t& payload);

// The fillers of one draw: an object from slot index to choice, written in
// ascending slot order so that equal maps give equal texts.
template <>
struct Codec<FillersMap> {
  static void write(std::string& out, const FillersMap& fillers) {
    out.push_back('{');
    bool first = true;
    for (const auto& [slot, choice] : fillers) {
      // Slots 0 and 3 give `{"0":...,"3":...}`; digits need no escaping, so the quotes are written
      // directly.
      out.append(first ? "\"" : ",\"");
      first = false;
      write_integer(out, slot);
      out.append("\":");
      Codec<FillerChoice>::write(out, choice);
    }
    out.push_back('}');
  }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, FillersMap& out) {
    if (r.source.kind(v) != Kind::object) return invalid_type(r, v, "a map");
    if (!r.enter()) return false;
    // The map is emptied before reading, so after a failure it holds the slots read up to that
    // point, not its former content.
    out.clear();
    auto members = r.source.members(v);
    std::string_view key;
    typename S::Value value{};
    while (members.next(key, value)) {
      std::uint64_t slot = 0;
      if (!read_slot(r, key, slot)) return false;
      FillerChoice choice;
      if (!Codec<FillerChoice>::read(r, value, choice)) return false;
      // Different texts can name one slot: `0` and `-0` both parse to the unsigned integer 0.
      out.insert_or_assign(slot, choice);  // a repeated slot keeps the later choice
    }
    r.leave();
    return true;
  }

 private:
  template <class S>
  static bool read_slot(Reader<S>& r, std::string_view key, std::uint64_t& slot) {
    Kind kind = Kind::null;
    std::uint64_t payload = 0;
    // Refuses keys such as ` 1`, `+1` and `01`, which are not one bare JSON number.
    if (!parse_slot_key(key, kind, payload)) {
      return r.fail("invalid value: expected key to be a number in quotes");
    }
    switch (kind) {
      case Kind::unsigned_integer:
        slot = payload;
        return true;
      case Kind::negative_integer:
        // The payload holds two's complement bits, so the cast restores the sign: key `-1` arrives
        // as 2^64 - 1 and is reported as -1.
        return r.fail("invalid value: integer `" + std::to_string(static_cast<std::int64_t>(payload)) +
                      "`, expected u64");
      // Reached by keys such as `1.0` or `1e2`, whole in value but written as floating, and by
      // integers beyond 64 bits.
      default:
        return r.fail("invalid type: " + describe_float(std::bit_cast<double>(payload)) + ", expected u64");
    }
  }
};

}  // namespace spinrok::json
