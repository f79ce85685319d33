// Category rules: one configuration row per category, holding the rules and a
// revision that grows by one with every change.

#include <string>

#include "competition.hpp"
#include "convention.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"
#include "tournaments.hpp"

namespace spinrok {

namespace {

// Creates, reads and edits categories along with their rules, using the revision to detect a write
// based on an outdated read. Both edits follow one path inside an immediate transaction: read the
// stored state, return early when nothing changes, compare the expected revision, test the new
// rules against the draw's results, then upsert the configuration and commit. Errors return before
// the commit, so a refused edit leaves the database as it was. A category without a configuration
// row counts as revision 0 with the default rules, and the reading methods and both edits share
// that convention.
constexpr std::string_view kUpsertConfiguration =
    "INSERT INTO category_configurations(category_id,revision,payload) VALUES(?1,?2,?3) ON "
    "CONFLICT(category_id) DO UPDATE SET revision=excluded.revision,payload=excluded.payload";

CategoryConfiguration configuration_or_defaults(const Uuid& category_id,
                                                const std::optional<StoredConfiguration>& stored) {
  // Revision 0 stands for "no row yet". A client that read these defaults sends 0 back as its
  // expected revision, and its first save then stores revision 1.
  if (!stored) return CategoryConfiguration{category_id, 0, default_rules()};
  return CategoryConfiguration{category_id, stored->revision, stored->rules};
}

// The stored format of an active category of the tournament: not_found
// without one. A failing query is a storage failure like any other, not a
// missing category.
std::expected<CompetitionFormat, ErrorCode> read_category_format(Connection& db,
                                                                 const Uuid& tournament_id,
                                                                 const Uuid& category_id) {
  const auto text = sql::query_one(
      db, "SELECT format FROM categories WHERE id=?1 AND tournament_id=?2 AND archived=0",
      sql::read_text, category_id, tournament_id);
  if (!text) return std::unexpected(text.error());
  const auto format = from_column_text<CompetitionFormat>(*text);
  // The row was found but its text names no known format, so the fault lies in the stored data and
  // not in the request.
  if (!format) return std::unexpected(ErrorCode::storage);
  return *format;
}

// Checks a rules change against the stored knockout results: the results the
// new rules would cut off the bracket answer result_impact, unless the caller
// allows invalidating them here, inside its transaction.
std::expected<void, ErrorCode> apply_rules_change(Connection& db, PayloadCaches& payloads,
                                                  const Uuid& tournament_id,
                                                  const Uuid& category_id,
                                                  const CategoryRules& rules,
                                                  bool invalidate_downstream) {
  // The loaded data is a working copy: the new rules are put into it only to work out the bracket
  // they would give. Storing them stays with the caller, in the same transaction.
  auto data = load_competition_data(db, payloads, tournament_id, category_id);
  if (!data) return std::unexpected(data.error());
  // Reached with equal rules when an update changes only the name or the fee; no result can then
  // be cut off. Without a configuration row the comparison is against the defaults.
  if (data->rules == rules) return {};
  data->rules = rules;
  // The kept standings were computed under the old rules, and the bracket derivation prefers kept
  // standings to computing new ones. Left in place, they would make the check look at the old
  // qualifiers.
  data->standings.reset();
  if (!data->draw) return {};  // no draw, no results to cut off
  return settle_cut_off_results(db, *data, data->draw->id, invalidate_downstream);
}

std::expected<void, ErrorCode> store_configuration(Connection& db, const Uuid& category_id,
                                                   std::uint32_t revision,
                                                   const std::string& rules_json) {
  const auto stored = sql::execute(db, kUpsertConfiguration, category_id, revision, rules_json);
  if (!stored) return std::unexpected(stored.error());
  return {};
}

}  // namespace

// An empty optional means the category has no configuration row, which is distinct from a failed
// query. Callers substitute the default rules themselves.
std::expected<std::optional<StoredConfiguration>, ErrorCode> read_stored_configuration(
    Connection& db, const Uuid& category_id) {
  return sql::query_optional(
      db, "SELECT revision,payload FROM category_configurations WHERE category_id=?1",
      [](sql::Row& row) {
        StoredConfiguration stored;
        stored.revision = row.integer_as<std::uint32_t>();
        stored.rules = row.parsed(from_json_text<CategoryRules>);
        return stored;
      },
      category_id);
}

// Does not look at the categories table, so an id without a configuration row answers with the
// defaults at revision 0, not with not_found.
std::expected<CategoryConfiguration, ErrorCode> Store::get_category_rules(const Uuid& category_id) {
  const auto stored = read_stored_configuration(db_, category_id);
  if (!stored) return std::unexpected(stored.error());
  return configuration_or_defaults(category_id, *stored);
}

// Writes the category and its first configuration in one transaction, so that a failure of the
// second insert does not leave a category without its rules.
std::expected<void, ErrorCode> Store::create_category_with_rules(const Uuid& tournament_id,
                                                                 const CategorySummary& category,
                                                                 const CategoryRules& rules) {
  const auto rules_json = to_json(rules);
  return sql::write_transaction(db_, [&]() -> std::expected<void, ErrorCode> {
    const auto tournament = read_completion(db_, CompletionOf::tournament, tournament_id);
    if (!tournament) return std::unexpected(tournament.error());
    if (tournament->completed_at) return std::unexpected(ErrorCode::competition_closed);
    const auto inserted = sql::execute(
        db_,
        "INSERT INTO categories(id,tournament_id,name,name_key,discipline,format,fee_minor) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7)",
        category.id, tournament_id, category.name, category_name_key(category.name),
        column_text(category.discipline), column_text(category.format), category.fee_minor);
    if (!inserted) return std::unexpected(inserted.error());
    // A plain insert at revision 1, not the upsert: a configuration already stored under this id
    // makes the creation fail instead of being overwritten.
    const auto configured = sql::execute(
        db_, "INSERT INTO category_configurations(category_id,revision,payload) VALUES(?1,1,?2)",
        category.id, rules_json);
    if (!configured) return std::unexpected(configured.error());
    return {};
  });
}

std::expected<CategoryConfiguration, ErrorCode> Store::save_category_rules(
    const Uuid& tournament_id, const Uuid& category_id, const CategoryRules& rules,
    std::uint32_t expected_revision, bool invalidate_downstream) {
  const auto rules_json = to_json(rules);
  // Taking the write lock before the first read keeps the checks valid until the commit. If two
  // clients both expect revision 3, the first stores 4, and the second then reads 4 and gets
  // draw_conflict.
  auto transaction = sql::Transaction::begin(db_, sql::Begin::immediate);
  if (!transaction) return std::unexpected(transaction.error());

  const auto active = sql::query_one(
      db_,
      "SELECT EXISTS(SELECT 1 FROM categories WHERE id=?1 AND tournament_id=?2 AND archived=0)",
      sql::read_boolean, category_id, tournament_id);
  if (!active) return std::unexpected(active.error());
  if (!*active) return std::unexpected(ErrorCode::not_found);

  const auto stored = read_stored_configuration(db_, category_id);
  if (!stored) return std::unexpected(stored.error());
  // Saving what is stored is no change: it is answered before any revision or
  // completion check, and the transaction is rolled back unwritten.
  if (*stored && (*stored)->rules == rules) return configuration_or_defaults(category_id, *stored);
  // Without a row the early return above does not apply, even for rules equal to the defaults:
  // expected revision 0 matches here and the save goes on to store them as revision 1.
  const std::uint32_t current = *stored ? (*stored)->revision : 0;
  if (expected_revision != current) return std::unexpected(ErrorCode::draw_conflict);

  if (auto open = ensure_category_open(db_, category_id); !open) {
    return std::unexpected(open.error());
  }
  // Which rules are valid depends on the format, and the request carries none, so it is taken from
  // the stored category.
  const auto format = read_category_format(db_, tournament_id, category_id);
  if (!format) return std::unexpected(format.error());
  if (auto valid = checked(validate_rules(rules, *format)); !valid) {
    return std::unexpected(valid.error());
  }
  if (auto applied = apply_rules_change(db_, *payloads_, tournament_id, category_id, rules,
                                        invalidate_downstream);
      !applied) {
    return std::unexpected(applied.error());
  }
  const auto revision = next_revision(expected_revision, ErrorCode::draw_conflict);
  if (!revision) return std::unexpected(revision.error());
  if (auto written = store_configuration(db_, category_id, *revision, rules_json); !written) {
    return std::unexpected(written.error());
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(committed.error());
  }
  return CategoryConfiguration{category_id, *revision, rules};
}

// Edits the category row and its rules as one change under the configuration's revision. A rename
// alone also moves it on, for example from 4 to 5, so another editor still holding 4 gets
// draw_conflict.
std::expected<CategoryConfiguration, ErrorCode> Store::update_category_with_rules(
    const Uuid& tournament_id, const CategorySummary& category, const CategoryRules& rules,
    std::uint32_t expected_revision, bool invalidate_downstream) {
  const auto rules_json = to_json(rules);
  auto transaction = sql::Transaction::begin(db_, sql::Begin::immediate);
  if (!transaction) return std::unexpected(transaction.error());

  // Discipline and format stay as column text, because they are only compared with the text the
  // request would store.
  struct StoredCategory {
    std::string name;
    std::string discipline;
    std::string format;
    std::int64_t fee_minor = 0;
    bool used = false;
  };
  const auto current_category = sql::query_one(
      db_,
      "SELECT name,discipline,format,fee_minor,EXISTS(SELECT 1 FROM entries WHERE "
      "category_id=c.id) FROM categories c WHERE id=?1 AND tournament_id=?2 AND archived=0",
      [](sql::Row& row) {
        StoredCategory stored;
        stored.name = row.text();
        stored.discipline = row.text();
        stored.format = row.text();
        stored.fee_minor = row.integer();
        stored.used = row.boolean();
        return stored;
      },
      category.id, tournament_id);
  if (!current_category) return std::unexpected(current_category.error());

  const auto tournament = read_completion(db_, CompletionOf::tournament, tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  // Stands before the no-change test, so in a completed tournament even an identical update
  // answers competition_closed. The category's own completion is checked only after that test.
  if (tournament->completed_at) return std::unexpected(ErrorCode::competition_closed);

  const auto discipline = column_text(category.discipline);
  const auto format = column_text(category.format);
  // Discipline and format are fixed once the category has an entry, whatever that entry's status;
  // name and fee may still change.
  if (current_category->used &&
      (current_category->discipline != discipline || current_category->format != format)) {
    return std::unexpected(ErrorCode::invalid_rules);
  }

  const auto stored = read_stored_configuration(db_, category.id);
  if (!stored) return std::unexpected(stored.error());
  const auto current = configuration_or_defaults(category.id, *stored);
  // Compares against the defaults when no row is stored, so an unchanged category returns revision
  // 0 here and still gets no configuration row. The expected revision is not looked at for such a
  // request.
  if (current.rules == rules && current_category->name == category.name &&
      current_category->fee_minor == category.fee_minor &&
      current_category->discipline == discipline && current_category->format == format) {
    return current;
  }
  if (expected_revision != current.revision) return std::unexpected(ErrorCode::draw_conflict);
  const auto revision = next_revision(expected_revision, ErrorCode::draw_conflict);
  if (!revision) return std::unexpected(revision.error());

  if (auto open = ensure_category_open(db_, category.id); !open) {
    return std::unexpected(open.error());
  }
  // Before the row changes, so that the check sees the stored format.
  if (auto applied = apply_rules_change(db_, *payloads_, tournament_id, category.id, rules,
                                        invalidate_downstream);
      !applied) {
    return std::unexpected(applied.error());
  }
  // The id alone is enough here: the read above found this category active in the tournament, and
  // the write lock has been held since. The name key is derived from the name, so both must be
  // written together.
  const auto updated = sql::execute(
      db_,
      "UPDATE categories SET name=?2,name_key=?3,discipline=?4,format=?5,fee_minor=?6 WHERE id=?1",
      category.id, category.name, category_name_key(category.name), discipline, format,
      category.fee_minor);
  if (!updated) return std::unexpected(updated.error());
  if (auto written = store_configuration(db_, category.id, *revision, rules_json); !written) {
    return std::unexpected(written.error());
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(committed.error());
  }
  return CategoryConfiguration{category.id, *revision, rules};
}

// Reads the category, its rules and its usage in one statement, so that the editor gets values
// from the same moment. The left join keeps a category that has no configuration row.
std::expected<CategoryEditorState, ErrorCode> Store::get_category_editor_state(
    const Uuid& tournament_id, const Uuid& category_id) {
  return sql::query_one(
      db_,
      "SELECT c.name,c.discipline,c.format,c.fee_minor,COALESCE(r.revision,0),r.payload,EXISTS("
      "SELECT 1 FROM entries WHERE category_id=c.id),c.completed_at IS NOT NULL FROM categories "
      "c LEFT JOIN category_configurations r ON r.category_id=c.id WHERE c.id=?1 AND "
      "c.tournament_id=?2 AND c.archived=0",
      [&](sql::Row& row) {
        // Each read takes the next selected column, so these lines must keep the order of the
        // SELECT list.
        CategoryEditorState state;
        state.category.id = category_id;
        state.category.name = row.text();
        state.category.discipline = row.parsed(from_column_text<Discipline>);
        state.category.format = row.parsed(from_column_text<CompetitionFormat>);
        state.category.fee_minor = row.integer();
        state.configuration.category_id = category_id;
        state.configuration.revision = row.integer_as<std::uint32_t>();
        const auto payload = row.optional_text();
        if (payload) {
          if (auto rules = from_json_text<CategoryRules>(*payload)) {
            state.configuration.rules = std::move(*rules);
          } else {
            // A payload that does not parse rejects the row. Only a missing payload falls back to
            // the defaults; otherwise damaged rules would look like a category that was never
            // configured.
            row.reject();
          }
        } else {
          state.configuration.rules = default_rules();
        }
        state.used = row.boolean();
        state.category.completed = row.boolean();
        return state;
      },
      category_id, tournament_id);
}

}  // namespace spinrok
