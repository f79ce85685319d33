// Draws: immutable revisions per category, saved against the revision the
// client based them on and replayed by the draw's own id.

#include <string>
#include <unordered_set>

#include "competition.hpp"
#include "convention.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// The draw's row is its own replay row: the request text beside the payload.
std::expected<void, ErrorCode> insert_draw(Connection& db, const Uuid&,
                                           std::string_view request_text,
                                           const CategoryDraw& draw) {
  // The unnamed id parameter refers into the draw that save_category_draw has moved out by now, so
  // the id is taken from the answer. The payload carries the new revision, while request_text
  // still has the one that was sent.
  const auto inserted =
      sql::execute(db,
                   "INSERT INTO category_draws(id,category_id,revision,request_payload,payload) "
                   "VALUES(?1,?2,?3,?4,?5)",
                   draw.id, draw.category_id, draw.revision, request_text, to_json(draw));
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// The draw's own id is the request id, so saving again under a stored id is either the same
// request, answered from payload, or a draw_conflict.
constexpr ReplayProtocol<CategoryDraw> kDrawReplay{
    "SELECT request_payload,payload FROM category_draws WHERE id=?1",
    ErrorCode::draw_conflict,
    read_stored_json<CategoryDraw>,
    insert_draw,
};

// The group layout the category is configured with, for a groups draw.
std::expected<CategoryRules, ErrorCode> configured_rules(Connection& db, const Uuid& category_id) {
  const auto payload =
      sql::query_optional(db, "SELECT payload FROM category_configurations WHERE category_id=?1",
                          sql::read_text, category_id);
  if (!payload) return std::unexpected(payload.error());
  // A category without a stored configuration counts as having the default rules.
  if (!*payload) return default_rules();
  return read_stored_json<CategoryRules>(**payload);
}

// True when the participants are exactly the registered entries of the
// category (an archived category has none); their order does not matter.
std::expected<bool, ErrorCode> participants_are_registered(Connection& db,
                                                           const CategoryDraw& draw) {
  // Built once, on the first call. ?1 occurs both in the entries part and in the archived
  // subquery, and one bound category id serves both.
  static const std::string registered_sql =
      "SELECT e.id " + std::string(kCategoryEntriesFrom) +
      " AND e.status='registered' AND NOT (SELECT archived FROM categories WHERE id=?1)";
  const auto registered = sql::query_all(db, registered_sql, sql::read_text, draw.category_id);
  if (!registered) return std::unexpected(registered.error());
  // Sets make the order irrelevant. The ids are compared as text, so to_string must spell an id
  // exactly as the entries table stores it.
  std::unordered_set<std::string> participants;
  for (const auto& entry : draw.participants) participants.insert(entry.id.to_string());
  return participants == std::unordered_set<std::string>(registered->begin(), registered->end());
}

}  // namespace

// Earlier revisions stay in the table as rows of their own, so the highest one is the current
// draw. A category without draws gives nullopt.
std::expected<std::optional<CategoryDraw>, ErrorCode> Store::get_category_draw(
    const Uuid& category_id) {
  return sql::query_optional(
      db_, "SELECT payload FROM category_draws WHERE category_id=?1 ORDER BY revision DESC LIMIT 1",
      [](sql::Row& row) { return row.parsed(from_json_text<CategoryDraw>); }, category_id);
}

std::expected<std::optional<CategoryDraw>, ErrorCode> Store::find_draw(const Uuid& draw_id) {
  return sql::query_optional(
      db_, "SELECT payload FROM category_draws WHERE id=?1",
      [](sql::Row& row) { return row.parsed(from_json_text<CategoryDraw>); }, draw_id);
}

std::expected<CategoryDraw, ErrorCode> Store::save_category_draw(CategoryDraw draw,
                                                                 std::uint32_t expected_revision) {
  // The draw exactly as it was sent, its revision field included.
  std::string request = "[";
  // The expected revision is part of the request text, so the same draw sent again with another
  // expected revision is a conflict and not a repeat.
  request += std::to_string(expected_revision);
  request += ',';
  append_json(request, draw);
  request += ']';
  return replayable_write(
      db_, kDrawReplay, draw.id, request, [&]() -> std::expected<CategoryDraw, ErrorCode> {
        // This runs after the replay lookup, so a repeat of a saved draw is still answered once
        // the category has been completed.
        if (auto open = ensure_category_open(db_, draw.category_id); !open) {
          return std::unexpected(open.error());
        }
        // COALESCE turns the NULL of a category without draws into 0, so a first draw must be
        // based on 0 and gets revision 1. The immediate transaction keeps other writers out
        // between this read and the insert.
        const auto current = sql::query_one(
            db_, "SELECT COALESCE(MAX(revision),0) FROM category_draws WHERE category_id=?1",
            [](sql::Row& row) { return row.integer_as<std::uint32_t>(); }, draw.category_id);
        if (!current) return std::unexpected(current.error());
        if (*current != expected_revision) return std::unexpected(ErrorCode::draw_conflict);

        // Group settings are compared for this format alone. A draw made with 4 groups is refused
        // once the category is configured for 8.
        if (draw.format == CompetitionFormat::groups_knockout) {
          const auto rules = configured_rules(db_, draw.category_id);
          if (!rules) return std::unexpected(rules.error());
          if (rules->group_count != draw.settings.group_count ||
              rules->qualifiers_per_group != draw.settings.qualifiers_per_group) {
            return std::unexpected(ErrorCode::invalid_rules);
          }
        }
        const auto registered = participants_are_registered(db_, draw);
        if (!registered) return std::unexpected(registered.error());
        if (!*registered) return std::unexpected(ErrorCode::invalid_draw);

        // expected_revision equals the stored revision here, so 2 becomes 3. A full counter is
        // reported as draw_conflict too.
        const auto revision = next_revision(expected_revision, ErrorCode::draw_conflict);
        if (!revision) return std::unexpected(revision.error());
        draw.revision = *revision;
        return std::move(draw);
      });
}

}  // namespace spinrok
