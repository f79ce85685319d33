// The statements of the eighteen migration steps.
//
// These texts are part of the database format. SQLite stores the text of every
// CREATE statement as written (and splices later ALTER TABLE columns into it),
// and a restore accepts a backup only when its schema rows equal, byte for
// byte, those of a freshly migrated database. So every character counts: each
// line ends with CR LF, no line has trailing spaces, and indentation, letter
// case, spacing and the order of columns and constraints are fixed for good.
// A schema change is a new step, never an edit of an old one.

#include "spinrok/storage/schema.hpp"

#include <array>

namespace spinrok {

namespace {

// Like each later step, this one sets user_version as its last statement, so the number moves only
// after the tables exist; run inside a transaction, a failure rolls back both. The name check
// trims only for measuring: three spaces count as length 0 and are refused, while a name with
// spaces around it is stored with them. UNIQUE (tournament_id, name_key) compares name_key, not
// the displayed name, so two categories of one tournament clash when their keys are equal,
// whatever their discipline, until step 8 widens the rule.
constexpr std::string_view kStep1 =
    "CREATE TABLE tournaments (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120)\r\n"
    ");\r\n"
    "CREATE TABLE categories (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    tournament_id TEXT NOT NULL REFERENCES tournaments(id),\r\n"
    "    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),\r\n"
    "    name_key TEXT NOT NULL,\r\n"
    "    discipline TEXT NOT NULL CHECK (discipline IN ('singles', 'doubles')),\r\n"
    "    format TEXT NOT NULL CHECK (format IN ('knockout', 'groups_knockout')),\r\n"
    "    UNIQUE (tournament_id, name_key)\r\n"
    ");\r\n"
    "PRAGMA user_version = 1;\r\n";

// UNIQUE (id, category_id) looks needless beside the primary key, but SQLite accepts a composite
// foreign key only when its parent columns are unique together. That key forces a member row to
// carry the same category as its entry, and this in turn lets UNIQUE (category_id, player_id) keep
// a player from standing in two entries of one category. Positions 1 and 2 under PRIMARY KEY
// (entry_id, position) allow at most two members. The snapshot columns hold their own text, so a
// later edit of the player row does not change them.
constexpr std::string_view kStep2 =
    "CREATE TABLE players (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),\r\n"
    "    club TEXT NOT NULL CHECK (length(club) <= 120)\r\n"
    ");\r\n"
    "CREATE TABLE entries (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    category_id TEXT NOT NULL REFERENCES categories(id),\r\n"
    "    UNIQUE (id, category_id)\r\n"
    ");\r\n"
    "CREATE TABLE entry_members (\r\n"
    "    entry_id TEXT NOT NULL,\r\n"
    "    category_id TEXT NOT NULL,\r\n"
    "    player_id TEXT NOT NULL REFERENCES players(id),\r\n"
    "    position INTEGER NOT NULL CHECK (position IN (1, 2)),\r\n"
    "    name_snapshot TEXT NOT NULL,\r\n"
    "    club_snapshot TEXT NOT NULL,\r\n"
    "    FOREIGN KEY (entry_id, category_id) REFERENCES entries(id, category_id),\r\n"
    "    PRIMARY KEY (entry_id, position),\r\n"
    "    UNIQUE (category_id, player_id)\r\n"
    ");\r\n"
    "PRAGMA user_version = 2;\r\n";

// Neighbouring literals are joined by the compiler, so a literal without CR LF at its end
// continues the same SQL line; "1900 AND " and "2100);" form one statement on one line. SQLite can
// add a NOT NULL column only with a non-null default, hence the '' that existing players receive.
// birth_year and photo stay NULL for them. A NULL birth_year passes the check, since SQLite
// rejects a row only when a check is false; 1900 and 2100 pass and 1899 does not.
constexpr std::string_view kStep3 =
    "ALTER TABLE players ADD COLUMN birth_year INTEGER CHECK (birth_year BETWEEN 1900 AND "
    "2100);\r\n"
    "ALTER TABLE players ADD COLUMN city TEXT NOT NULL DEFAULT '';\r\n"
    "ALTER TABLE players ADD COLUMN country TEXT NOT NULL DEFAULT '';\r\n"
    "ALTER TABLE players ADD COLUMN email TEXT NOT NULL DEFAULT '';\r\n"
    "ALTER TABLE players ADD COLUMN phone TEXT NOT NULL DEFAULT '';\r\n"
    "ALTER TABLE players ADD COLUMN notes TEXT NOT NULL DEFAULT '';\r\n"
    "ALTER TABLE players ADD COLUMN photo TEXT;\r\n"
    "PRAGMA user_version = 3;\r\n";

// Existing entries become 'registered' through the default. Withdrawing by status keeps the
// entry's member rows, so UNIQUE (category_id, player_id) of step 2 still counts them. Attendance
// holds one row per tournament and player. The updated_at default, UTC with milliseconds in a form
// that sorts as text, works only on insert: a statement that updates checked_in has to set
// updated_at itself or the old time stays.
constexpr std::string_view kStep4 =
    "ALTER TABLE entries ADD COLUMN status TEXT NOT NULL DEFAULT 'registered' CHECK (status IN "
    "('registered', 'withdrawn'));\r\n"
    "CREATE TABLE player_attendance (\r\n"
    "    tournament_id TEXT NOT NULL REFERENCES tournaments(id),\r\n"
    "    player_id TEXT NOT NULL REFERENCES players(id),\r\n"
    "    checked_in INTEGER NOT NULL CHECK (checked_in IN (0, 1)),\r\n"
    "    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\r\n"
    "    PRIMARY KEY (tournament_id, player_id)\r\n"
    ");\r\n"
    "PRAGMA user_version = 4;\r\n";

// An amount is at least 1, so the direction lies in kind alone: giving back 250 is a 'refund' of
// 250, not a payment of -250. The two triggers abort an UPDATE or DELETE, so a correction has to
// be a further row. Since entry_id has no ON DELETE action, an entry with cash records cannot be
// deleted while foreign keys are enforced. The index serves the lookup of an entry's records,
// which the primary key on id cannot.
constexpr std::string_view kStep5 =
    "CREATE TABLE cash_records (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    entry_id TEXT NOT NULL REFERENCES entries(id),\r\n"
    "    kind TEXT NOT NULL CHECK(kind IN ('charge','discount','payment','refund')),\r\n"
    "    amount_minor INTEGER NOT NULL CHECK(amount_minor BETWEEN 1 AND 1000000000),\r\n"
    "    note TEXT NOT NULL,\r\n"
    "    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))\r\n"
    ");\r\n"
    "CREATE INDEX cash_records_entry ON cash_records(entry_id);\r\n"
    "CREATE TRIGGER cash_no_update BEFORE UPDATE ON cash_records BEGIN SELECT RAISE(ABORT,'Cash "
    "records are immutable'); END;\r\n"
    "CREATE TRIGGER cash_no_delete BEFORE DELETE ON cash_records BEGIN SELECT RAISE(ABORT,'Cash "
    "records are immutable'); END;\r\n"
    "PRAGMA user_version = 5;\r\n";

// Zero is allowed here, unlike in cash_records, and is what existing categories receive.
constexpr std::string_view kStep6 =
    "ALTER TABLE categories ADD COLUMN fee_minor INTEGER NOT NULL DEFAULT 0 CHECK(fee_minor "
    "BETWEEN 0 AND 1000000000);\r\n"
    "PRAGMA user_version = 6;\r\n";

// Archiving is a flag and the row stays, so an archived category goes on holding its name_key: the
// UNIQUE constraint does not look at archived.
constexpr std::string_view kStep7 =
    "ALTER TABLE categories ADD COLUMN archived INTEGER NOT NULL DEFAULT 0 CHECK(archived IN "
    "(0,1));\r\n"
    "PRAGMA user_version = 7;\r\n";

// SQLite cannot alter a UNIQUE constraint in place, so the table is rebuilt to let singles and
// doubles share a name. Dropping the old table with foreign keys enforced would act as deleting
// its rows, which entries refer to; the switch has no effect inside a transaction, so it must be
// thrown before one begins. ORDER BY rowid makes the new rowids follow the old order, so the order
// of adding survives. The rename comes last: entries refers to categories by name and then finds
// the new table.
constexpr std::string_view kStep8 =
    "-- Executed with foreign keys disabled outside the migration transaction.\r\n"
    "CREATE TABLE categories_new (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    tournament_id TEXT NOT NULL REFERENCES tournaments(id),\r\n"
    "    name TEXT NOT NULL CHECK(length(trim(name)) BETWEEN 1 AND 120),\r\n"
    "    name_key TEXT NOT NULL,\r\n"
    "    discipline TEXT NOT NULL CHECK(discipline IN ('singles','doubles')),\r\n"
    "    format TEXT NOT NULL CHECK(format IN ('knockout','groups_knockout')),\r\n"
    "    fee_minor INTEGER NOT NULL DEFAULT 0 CHECK(fee_minor BETWEEN 0 AND 1000000000),\r\n"
    "    archived INTEGER NOT NULL DEFAULT 0 CHECK(archived IN (0,1)),\r\n"
    "    UNIQUE(tournament_id, discipline, name_key)\r\n"
    ");\r\n"
    "INSERT INTO categories_new "
    "(id,tournament_id,name,name_key,discipline,format,fee_minor,archived)\r\n"
    "SELECT id,tournament_id,name,name_key,discipline,format,fee_minor,archived FROM categories "
    "ORDER BY rowid;\r\n"
    "DROP TABLE categories;\r\n"
    "ALTER TABLE categories_new RENAME TO categories;\r\n"
    "PRAGMA user_version = 8;\r\n";

// An allocation is one player's share of a cash record, with at most one share per player and
// record. The table checks each share alone, not the sum against the record. Settlements cannot be
// updated or deleted, so a change of paid from 1 to 0 takes a new row with its own id; nothing
// here limits a player to one settlement per tournament.
constexpr std::string_view kStep9 =
    "CREATE TABLE cash_allocations (\r\n"
    "    record_id TEXT NOT NULL REFERENCES cash_records(id),\r\n"
    "    player_id TEXT NOT NULL REFERENCES players(id),\r\n"
    "    amount_minor INTEGER NOT NULL CHECK(amount_minor BETWEEN 1 AND 1000000000),\r\n"
    "    PRIMARY KEY(record_id, player_id)\r\n"
    ");\r\n"
    "CREATE TABLE cash_settlements (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    tournament_id TEXT NOT NULL REFERENCES tournaments(id),\r\n"
    "    player_id TEXT NOT NULL REFERENCES players(id),\r\n"
    "    entry_keys TEXT NOT NULL,\r\n"
    "    paid INTEGER NOT NULL CHECK(paid IN (0,1))\r\n"
    ");\r\n"
    "CREATE TRIGGER allocation_no_update BEFORE UPDATE ON cash_allocations BEGIN SELECT "
    "RAISE(ABORT,'Cash allocations are immutable'); END;\r\n"
    "CREATE TRIGGER allocation_no_delete BEFORE DELETE ON cash_allocations BEGIN SELECT "
    "RAISE(ABORT,'Cash allocations are immutable'); END;\r\n"
    "CREATE TRIGGER settlement_no_update BEFORE UPDATE ON cash_settlements BEGIN SELECT "
    "RAISE(ABORT,'Settlements are immutable'); END;\r\n"
    "CREATE TRIGGER settlement_no_delete BEFORE DELETE ON cash_settlements BEGIN SELECT "
    "RAISE(ABORT,'Settlements are immutable'); END;\r\n"
    "PRAGMA user_version = 9;\r\n";

// A new draw is a new row with a higher revision, never a change of an old one.
// UNIQUE(category_id, revision) makes the second of two writers fail when both try to store, say,
// revision 3. Because rows can be neither changed nor deleted, a draw id always means the same
// payload, and the results, group orders, fillers and table assignments of later steps can hang on
// it.
constexpr std::string_view kStep10 =
    "CREATE TABLE category_draws (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    category_id TEXT NOT NULL REFERENCES categories(id),\r\n"
    "    revision INTEGER NOT NULL CHECK(revision > 0),\r\n"
    "    request_payload TEXT NOT NULL,\r\n"
    "    payload TEXT NOT NULL,\r\n"
    "    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),\r\n"
    "    UNIQUE(category_id, revision)\r\n"
    ");\r\n"
    "CREATE TRIGGER draw_no_update BEFORE UPDATE ON category_draws BEGIN SELECT RAISE(ABORT,'Draw "
    "revisions are immutable'); END;\r\n"
    "CREATE TRIGGER draw_no_delete BEFORE DELETE ON category_draws BEGIN SELECT RAISE(ABORT,'Draw "
    "revisions are immutable'); END;\r\n"
    "PRAGMA user_version = 10;\r\n";

// Every existing category gets a configuration at revision 1. The subquery picks its newest draw:
// with revisions 1 to 3, the settings come from 3. LEFT JOIN keeps categories without a draw;
// their payload is NULL, json_extract then gives NULL and COALESCE falls back to 2, as it does
// when a draw's payload lacks the setting. The inner json() call makes ranking a real array;
// without it json_object would store a quoted string. The configuration row goes when its category
// is deleted.
constexpr std::string_view kStep11 =
    "CREATE TABLE category_configurations (\r\n"
    "    category_id TEXT PRIMARY KEY NOT NULL REFERENCES categories(id) ON DELETE CASCADE,\r\n"
    "    revision INTEGER NOT NULL CHECK(revision > 0),\r\n"
    "    payload TEXT NOT NULL\r\n"
    ");\r\n"
    "-- Preserve the most recent group draft settings when upgrading existing categories.\r\n"
    "INSERT INTO category_configurations (category_id, revision, payload)\r\n"
    "SELECT c.id, 1, json_object(\r\n"
    "    'group_count', COALESCE(json_extract(d.payload, '$.settings.group_count'), 2),\r\n"
    "    'qualifiers_per_group', COALESCE(json_extract(d.payload, "
    "'$.settings.qualifiers_per_group'), 2),\r\n"
    "    'best_of', 5,\r\n"
    "    'points_to_win', 11,\r\n"
    "    'win_by', 2,\r\n"
    "    'ranking', json('[\"head_to_head\",\"set_ratio\",\"point_ratio\"]')\r\n"
    ")\r\n"
    "FROM categories c\r\n"
    "LEFT JOIN category_draws d ON d.category_id = c.id\r\n"
    "    AND d.revision = (SELECT MAX(revision) FROM category_draws WHERE category_id = c.id);\r\n"
    "PRAGMA user_version = 11;\r\n";

// player_writes keeps a request beside its result under the id of the write, so a second insert
// with the same id fails. The rows go with their player through the cascade. Adding
// expected_payload to cash_settlements is allowed although its rows are immutable: ALTER TABLE is
// no UPDATE, so settlement_no_update does not fire. Settlements from before this step carry the
// default ''.
constexpr std::string_view kStep12 =
    "CREATE TABLE player_writes (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,\r\n"
    "    request_payload TEXT NOT NULL,\r\n"
    "    result_payload TEXT NOT NULL\r\n"
    ");\r\n"
    "ALTER TABLE cash_settlements ADD COLUMN expected_payload TEXT NOT NULL DEFAULT '';\r\n"
    "PRAGMA user_version = 12;\r\n";

// ADD COLUMN fails when the column is already there, which is why this step has the version-only
// variant below. Tournaments without a cover hold NULL.
constexpr std::string_view kStep13 =
    "ALTER TABLE tournaments ADD COLUMN cover TEXT;\r\n"
    "PRAGMA user_version = 13;\r\n";

// A match is named by its draw and its key together, so results stay with the draw they were
// played under and do not pass to a new one. A corrected result can be added as the next revision
// beside the earlier ones; of two writers that both store revision 2 of a match, the second fails
// on the UNIQUE constraint. match_writes pairs request and result by write id, as player_writes
// does, but refers to no other table.
constexpr std::string_view kStep14 =
    "CREATE TABLE match_results (\r\n"
    "    id INTEGER PRIMARY KEY,\r\n"
    "    draw_id TEXT NOT NULL REFERENCES category_draws(id),\r\n"
    "    match_key TEXT NOT NULL,\r\n"
    "    revision INTEGER NOT NULL,\r\n"
    "    payload TEXT NOT NULL,\r\n"
    "    recorded_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\r\n"
    "    UNIQUE(draw_id, match_key, revision)\r\n"
    ");\r\n"
    "CREATE TABLE match_writes (\r\n"
    "    id TEXT PRIMARY KEY,\r\n"
    "    request_payload TEXT NOT NULL,\r\n"
    "    result_payload TEXT NOT NULL\r\n"
    ");\r\n"
    "PRAGMA user_version = 14;\r\n";

// The primary key leaves out revision, so a group has one row holding its current order. A new
// order has to replace that row, unlike match_results, where revisions stand side by side.
constexpr std::string_view kStep15 =
    "CREATE TABLE group_orders (\r\n"
    "    draw_id TEXT NOT NULL REFERENCES category_draws(id),\r\n"
    "    group_number INTEGER NOT NULL,\r\n"
    "    revision INTEGER NOT NULL,\r\n"
    "    payload TEXT NOT NULL,\r\n"
    "    PRIMARY KEY(draw_id, group_number)\r\n"
    ");\r\n"
    "PRAGMA user_version = 15;\r\n";

// One row per draw, with the revision inside it. From this step on the column lines are indented
// by one space instead of four; they must not be aligned with the older tables.
constexpr std::string_view kStep16 =
    "CREATE TABLE knockout_fillers (\r\n"
    " draw_id TEXT PRIMARY KEY REFERENCES category_draws(id),\r\n"
    " revision INTEGER NOT NULL CHECK(revision > 0),\r\n"
    " payload TEXT NOT NULL\r\n"
    ");\r\n"
    "PRAGMA user_version = 16;\r\n";

// A NULL completed_at means open. The closing triggers abort with 'competition_closed' when the
// category or its tournament is completed, so an open category in a completed tournament is shut
// too. Inserts and updates look at NEW, deletes at OLD; tables without a category_id find it
// through their draw. categories_closed_edit lists its columns on purpose: the completion columns
// are left out, so completion can still be set or taken back. Draws need only an insert trigger,
// as step 10 blocks the rest. Cash tables have none, so money can still be recorded after
// completion.
constexpr std::string_view kStep17 =
    "ALTER TABLE categories ADD COLUMN completed_at TEXT;\r\n"
    "ALTER TABLE categories ADD COLUMN completion_revision INTEGER NOT NULL DEFAULT 0;\r\n"
    "ALTER TABLE categories ADD COLUMN completion_snapshot TEXT;\r\n"
    "ALTER TABLE tournaments ADD COLUMN completed_at TEXT;\r\n"
    "ALTER TABLE tournaments ADD COLUMN completion_revision INTEGER NOT NULL DEFAULT 0;\r\n"
    "ALTER TABLE tournaments ADD COLUMN completion_snapshot TEXT;\r\n"
    "CREATE TABLE completion_history (\r\n"
    " entity_kind TEXT NOT NULL CHECK(entity_kind IN ('category','tournament')),\r\n"
    " entity_id TEXT NOT NULL,\r\n"
    " revision INTEGER NOT NULL CHECK(revision > 0),\r\n"
    " payload TEXT NOT NULL,\r\n"
    " recorded_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),\r\n"
    " PRIMARY KEY(entity_kind,entity_id,revision)\r\n"
    ");\r\n"
    "CREATE TRIGGER completion_history_no_update BEFORE UPDATE ON completion_history BEGIN SELECT "
    "RAISE(ABORT,'Completion history is immutable'); END;\r\n"
    "CREATE TRIGGER completion_history_no_delete BEFORE DELETE ON completion_history BEGIN SELECT "
    "RAISE(ABORT,'Completion history is immutable'); END;\r\n"
    "CREATE TRIGGER entries_closed_insert BEFORE INSERT ON entries WHEN EXISTS(SELECT 1 FROM "
    "categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=NEW.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER entries_closed_update BEFORE UPDATE ON entries WHEN EXISTS(SELECT 1 FROM "
    "categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=NEW.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER entries_closed_delete BEFORE DELETE ON entries WHEN EXISTS(SELECT 1 FROM "
    "categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=OLD.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER entry_members_closed_insert BEFORE INSERT ON entry_members WHEN EXISTS(SELECT "
    "1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=NEW.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER entry_members_closed_update BEFORE UPDATE ON entry_members WHEN EXISTS(SELECT "
    "1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=NEW.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER entry_members_closed_delete BEFORE DELETE ON entry_members WHEN EXISTS(SELECT "
    "1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=OLD.category_id AND "
    "(c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER category_configurations_closed_insert BEFORE INSERT ON category_configurations "
    "WHEN EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=NEW.category_id AND (c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN "
    "SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER category_configurations_closed_update BEFORE UPDATE ON category_configurations "
    "WHEN EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=NEW.category_id AND (c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN "
    "SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER category_configurations_closed_delete BEFORE DELETE ON category_configurations "
    "WHEN EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=OLD.category_id AND (c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN "
    "SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER category_draws_closed_insert BEFORE INSERT ON category_draws WHEN "
    "EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=NEW.category_id AND (c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN "
    "SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER match_results_closed_insert BEFORE INSERT ON match_results WHEN EXISTS(SELECT "
    "1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=(SELECT category_id "
    "FROM category_draws WHERE id=NEW.draw_id) AND (c.completed_at IS NOT NULL OR t.completed_at "
    "IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER group_orders_closed_insert BEFORE INSERT ON group_orders WHEN EXISTS(SELECT 1 "
    "FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=(SELECT category_id "
    "FROM category_draws WHERE id=NEW.draw_id) AND (c.completed_at IS NOT NULL OR t.completed_at "
    "IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER group_orders_closed_update BEFORE UPDATE ON group_orders WHEN EXISTS(SELECT 1 "
    "FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=(SELECT category_id "
    "FROM category_draws WHERE id=NEW.draw_id) AND (c.completed_at IS NOT NULL OR t.completed_at "
    "IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER group_orders_closed_delete BEFORE DELETE ON group_orders WHEN EXISTS(SELECT 1 "
    "FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=(SELECT category_id "
    "FROM category_draws WHERE id=OLD.draw_id) AND (c.completed_at IS NOT NULL OR t.completed_at "
    "IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER knockout_fillers_closed_insert BEFORE INSERT ON knockout_fillers WHEN "
    "EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=(SELECT category_id FROM category_draws WHERE id=NEW.draw_id) AND (c.completed_at IS NOT "
    "NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER knockout_fillers_closed_update BEFORE UPDATE ON knockout_fillers WHEN "
    "EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=(SELECT category_id FROM category_draws WHERE id=NEW.draw_id) AND (c.completed_at IS NOT "
    "NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER knockout_fillers_closed_delete BEFORE DELETE ON knockout_fillers WHEN "
    "EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=(SELECT category_id FROM category_draws WHERE id=OLD.draw_id) AND (c.completed_at IS NOT "
    "NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER categories_closed_edit BEFORE UPDATE OF "
    "name,name_key,discipline,format,fee_minor,archived,tournament_id ON categories WHEN "
    "EXISTS(SELECT 1 FROM categories c JOIN tournaments t ON t.id=c.tournament_id WHERE "
    "c.id=OLD.id AND (c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER categories_closed_delete BEFORE DELETE ON categories WHEN EXISTS(SELECT 1 FROM "
    "categories c JOIN tournaments t ON t.id=c.tournament_id WHERE c.id=OLD.id AND (c.completed_at "
    "IS NOT NULL OR t.completed_at IS NOT NULL)) BEGIN SELECT RAISE(ABORT,'competition_closed'); "
    "END;\r\n"
    "CREATE TRIGGER categories_closed_insert BEFORE INSERT ON categories WHEN EXISTS(SELECT 1 FROM "
    "tournaments WHERE id=NEW.tournament_id AND completed_at IS NOT NULL) BEGIN SELECT "
    "RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER player_attendance_closed_insert BEFORE INSERT ON player_attendance WHEN "
    "EXISTS(SELECT 1 FROM tournaments WHERE id=NEW.tournament_id AND completed_at IS NOT NULL) "
    "BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER player_attendance_closed_update BEFORE UPDATE ON player_attendance WHEN "
    "EXISTS(SELECT 1 FROM tournaments WHERE id=NEW.tournament_id AND completed_at IS NOT NULL) "
    "BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "CREATE TRIGGER player_attendance_closed_delete BEFORE DELETE ON player_attendance WHEN "
    "EXISTS(SELECT 1 FROM tournaments WHERE id=OLD.tournament_id AND completed_at IS NOT NULL) "
    "BEGIN SELECT RAISE(ABORT,'competition_closed'); END;\r\n"
    "PRAGMA user_version = 17;\r\n";

// The partial index covers only rows that are not released. With match A released on table 3,
// match B can be queued there, but a third match on table 3 is refused until B is released too.
// The primary key allows one row per match, so assigning it again must update that row. A
// table_count of 0 means no tables, while table numbers start at 1; the schema does not compare a
// number with the count. application_id goes into the file header and is set only in this step.
constexpr std::string_view kStep18 =
    "CREATE TABLE tournament_scheduling (\r\n"
    " tournament_id TEXT PRIMARY KEY REFERENCES tournaments(id),\r\n"
    " table_count INTEGER NOT NULL DEFAULT 0 CHECK(table_count BETWEEN 0 AND 128),\r\n"
    " revision INTEGER NOT NULL DEFAULT 0\r\n"
    ");\r\n"
    "CREATE TABLE match_assignments (\r\n"
    " tournament_id TEXT NOT NULL REFERENCES tournaments(id),\r\n"
    " draw_id TEXT NOT NULL REFERENCES category_draws(id),\r\n"
    " match_key TEXT NOT NULL,\r\n"
    " table_number INTEGER NOT NULL CHECK(table_number BETWEEN 1 AND 128),\r\n"
    " status TEXT NOT NULL CHECK(status IN ('queued','running','released')),\r\n"
    " payload TEXT NOT NULL,\r\n"
    " started_at TEXT,\r\n"
    " PRIMARY KEY(draw_id,match_key)\r\n"
    ");\r\n"
    "CREATE UNIQUE INDEX occupied_table ON match_assignments(tournament_id,table_number) WHERE "
    "status != 'released';\r\n"
    "CREATE TABLE schedule_writes (id TEXT PRIMARY KEY, request_payload TEXT NOT NULL, "
    "result_payload TEXT NOT NULL);\r\n"
    "PRAGMA application_id = 1397772875;\r\n"
    "PRAGMA user_version = 18;\r\n";
// Step 13 for a database whose tournaments already have a cover column: only
// the version moves. Unlike every other text it ends without a line break.
constexpr std::string_view kStep13VersionOnly = "PRAGMA user_version = 13;";

// Step n stands at index n - 1, so the order of this list is the order of migration. A surplus
// text does not compile, but raising SCHEMA_VERSION without adding one does: the last place is
// then an empty view. A new step needs both.
constexpr std::array<std::string_view, SCHEMA_VERSION> kSteps = {
    kStep1,  kStep2,  kStep3,  kStep4,  kStep5,  kStep6,  kStep7,  kStep8,  kStep9,
    kStep10, kStep11, kStep12, kStep13, kStep14, kStep15, kStep16, kStep17, kStep18,
};

}  // namespace

// Looks up the script of a step counted from 1; running it is left to the caller. The view points
// into a string literal, so it stays valid for the whole run and nothing has to be freed. For step
// 13 this gives the text that adds the column, whatever the database looks like; choosing the
// other variant is the caller's decision.
std::string_view migration_step_text(int step) {
  // Must come before the cast below: step 0 would turn into a huge unsigned index, and
  // std::array's operator[] is not required to check it. An empty view therefore means that there
  // is no such step.
  if (step < 1 || step > SCHEMA_VERSION) return {};
  // Step 1 reads index 0 and step 18 reads index 17.
  return kSteps[static_cast<std::size_t>(step - 1)];
}

// Used in place of migration_step_text(13), not after it: both leave the version at 13, but only
// the other one adds the column.
std::string_view migration_step13_version_only() { return kStep13VersionOnly; }

}  // namespace spinrok
