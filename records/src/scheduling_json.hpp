/*
 * Turns schedule records into JSON and back. Plain structs are described by a Schema, but
 * ScheduleAction needs its own Codec because its set of keys depends on kind. On writing, the
 * index of the active alternative picks the tag; on reading, the tag picks the alternative to
 * create, whose Schema then drives the remaining fields. ScheduleRequest reaches that codec
 * through its action field. MatchTables is written as an object whose keys come from the data.
 */
#pragma once
// Ready matches, table assignments, schedule states, and the tagged schedule
// actions with the requests that carry them.

#include "conventions_json.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok::json {

template <>
struct Schema<ReadyMatch> {
  static constexpr std::string_view name = "struct ReadyMatch";
  static constexpr auto fields = std::tuple{
      field("category_id", &ReadyMatch::category_id),
      field("category_name", &ReadyMatch::category_name),
      field("draw_id", &ReadyMatch::draw_id),
      field("key", &ReadyMatch::key),
      field("phase", &ReadyMatch::phase),
      field("round", &ReadyMatch::round),
      field("first", &ReadyMatch::first),
      field("second", &ReadyMatch::second),
      field("first_name", &ReadyMatch::first_name),
      field("second_name", &ReadyMatch::second_name),
      field("players", &ReadyMatch::players),
  };
};

// An object may leave out started_at, which then reads as null; an array of three elements fails
// with invalid length 3.
template <>
struct Schema<TableAssignment> {
  static constexpr std::string_view name = "struct TableAssignment";
  static constexpr auto fields = std::tuple{
      field("table", &TableAssignment::table),
      field("status", &TableAssignment::status),
      field("scheduled", &TableAssignment::scheduled),
      field("started_at", &TableAssignment::started_at, Absent::null),
  };
};

template <>
struct Schema<ScheduleState> {
  static constexpr std::string_view name = "struct ScheduleState";
  static constexpr auto fields = std::tuple{
      field("tournament_id", &ScheduleState::tournament_id),
      field("table_count", &ScheduleState::table_count),
      field("version", &ScheduleState::version),
      field("assignments", &ScheduleState::assignments),
      field("waiting", &ScheduleState::waiting),
      field("truncated", &ScheduleState::truncated),
  };
};

template <>
struct Schema<ScheduleRequest> {
  static constexpr std::string_view name = "struct ScheduleRequest";
  static constexpr auto fields = std::tuple{
      field("request_id", &ScheduleRequest::request_id),
      field("tournament_id", &ScheduleRequest::tournament_id),
      field("expected_version", &ScheduleRequest::expected_version),
      field("action", &ScheduleRequest::action),
  };
};

// The variants' own fields, in the order they follow `kind`.
template <>
struct Schema<ScheduleAction::Configure> {
  static constexpr std::string_view name = "struct variant ScheduleAction::Configure";
  static constexpr auto fields = std::tuple{field("table_count", &ScheduleAction::Configure::table_count)};
};
template <>
struct Schema<ScheduleAction::Assign> {
  static constexpr std::string_view name = "struct variant ScheduleAction::Assign";
  static constexpr auto fields = std::tuple{
      field("draw_id", &ScheduleAction::Assign::draw_id),
      field("key", &ScheduleAction::Assign::key),
      field("table", &ScheduleAction::Assign::table),
  };
};
template <>
struct Schema<ScheduleAction::Start> {
  static constexpr std::string_view name = "struct variant ScheduleAction::Start";
  static constexpr auto fields = std::tuple{field("table", &ScheduleAction::Start::table)};
};
template <>
struct Schema<ScheduleAction::Clear> {
  static constexpr std::string_view name = "struct variant ScheduleAction::Clear";
  static constexpr auto fields = std::tuple{field("table", &ScheduleAction::Clear::table)};
};
template <>
struct Schema<ScheduleAction::Remove> {
  static constexpr std::string_view name = "struct variant ScheduleAction::Remove";
  static constexpr auto fields = std::tuple{
      field("draw_id", &ScheduleAction::Remove::draw_id),
      field("key", &ScheduleAction::Remove::key),
  };
};

// Internally tagged: one object whose `kind` names the variant and whose other
// keys are the variant's fields; `kind` is written first and may stand
// anywhere when read. The array form is the tag followed by the fields.
template <>
struct Codec<ScheduleAction> {
  // Indexed by the position of the alternative inside ScheduleAction::change, so both orders must
  // agree: index 2 has to mean start in either. The message about an unknown kind lists the names
  // in this order too.
  static constexpr std::array<std::string_view, 5> kinds = {"configure", "assign", "start", "clear",
                                                            "remove"};

  static void write(std::string& out, const ScheduleAction& action) {
    out.append("{\"kind\":");
    write_string(out, kinds[action.change.index()]);
    // The object already holds kind, so a comma has to precede the next field:
    // {"kind":"start","table":3}.
    std::visit([&](const auto& variant) { write_fields(out, variant, /*first=*/false); }, action.change);
    out.push_back('}');
  }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, ScheduleAction& out) {
    switch (r.source.kind(v)) {
      case Kind::object: {
        if (!r.enter()) return false;
        std::optional<std::size_t> tag;
        // Which keys are valid is unknown until kind is seen, so the others wait here;
        // {"table":3,"kind":"start"} therefore reads as well.
        SetAside<S> fields;
        auto members = r.source.members(v);
        std::string_view key;
        typename S::Value value{};
        while (members.next(key, value)) {
          if (key != "kind") {
            fields.members.emplace_back(key, value);
          } else if (tag) {
            // A second kind fails even when its value equals the first.
            return r.fail(duplicate_field("kind"));
          } else if (!read_tag(r, value, tag)) {
            return false;
          }
        }
        // Checked before the fields are read, so {"table":3} reports the missing kind and nothing
        // about table.
        if (!tag) return r.fail(missing_field("kind"));
        const bool ok = with_variant(out, *tag, [&](auto& variant) {
          // Keys that the chosen variant lacks are skipped: a clear action that also carries
          // draw_id still reads.
          return read_members(r, fields.cursor(), variant, skip_unknown);
        });
        if (!ok) return false;
        r.leave();
        return true;
      }
      case Kind::array: {
        if (!r.enter()) return false;
        // One cursor serves both tag and fields: once the tag is taken, it stands at the variant's
        // first field.
        auto elements = r.source.elements(v);
        typename S::Value first{};
        std::optional<std::size_t> tag;
        if (!elements.next(first)) return r.fail(missing_field("kind"));
        if (!read_tag(r, first, tag)) return false;
        const bool ok = with_variant(out, *tag, [&](auto& variant) {
          using Variant = std::remove_cvref_t<decltype(variant)>;
          // Lengths leave out the tag here: ["start"] fails with invalid length 0, expected 1
          // element.
          if (!read_elements(r, elements, variant)) return false;
          typename S::Value surplus{};
          if (!elements.next(surplus)) return true;
          constexpr std::size_t count = field_count<Variant>;
          // The tag is subtracted again: ["start",3,4] has three elements and reports length 2,
          // expected 1 element in sequence.
          return r.fail(invalid_length(
              r.source.element_count(v) - 1,
              std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence")));
        });
        if (!ok) return false;
        r.leave();
        return true;
      }
      default:
        return invalid_type(r, v, "internally tagged enum ScheduleAction");
    }
  }

 private:
  template <class S>
  static bool read_tag(Reader<S>& r, typename S::Value v, std::optional<std::size_t>& tag) {
    if (r.source.kind(v) != Kind::string) return invalid_type(r, v, "variant identifier");
    std::size_t index = 0;
    // The tag is set after a match and stays empty on failure, which lets the caller's duplicate
    // check rely on it.
    if (!match_text(r, r.source.string(v), kinds, index)) return false;
    tag = index;
    return true;
  }

  // Makes alternative `index` the action's change and hands it to `read`.
  template <class Read>
  static bool with_variant(ScheduleAction& action, std::size_t index, Read&& read) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      ((I == index ? (ok = read(action.change.template emplace<I>()), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<std::variant_size_v<decltype(action.change)>>{});
  }
};

// One member per assigned match: the match key and its table number.
template <>
struct Codec<MatchTables> {
  static void write(std::string& out, const MatchTables& match_tables) {
    out.push_back('{');
    // An empty map gives {}; otherwise a comma goes before each member except the first.
    bool first = true;
    for (const auto& [key, table] : match_tables.tables) {
      if (!first) out.push_back(',');
      first = false;
      write_string(out, key);
      out.push_back(':');
      write_integer(out, table);
    }
    out.push_back('}');
  }
};

}  // namespace spinrok::json
