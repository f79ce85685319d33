#pragma once
// The store: the program's one SQLite connection, whose methods are the
// storage operations. Every operation runs to completion on the calling
// thread and answers its result or one ErrorCode; a failed write leaves the
// database exactly as it was. One caller at a time: the shell holds its
// database lock around every call.
//
// Every operation answers `storage` when SQLite fails or a stored row cannot
// be read back; a write then has changed nothing. Each write below lists the
// other codes it can answer, and when. A code of a check the caller already
// made (a name, an image) passes through unchanged.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/requests.hpp"
#include "spinrok/records/scheduling.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

struct PayloadCaches;

class Store {
 public:
  // Opens (creating when missing) and migrates the database file. Before
  // migrating a file of schema version 1..17 it writes a safety copy beside
  // it, named by the file's stem, ".pre-v18-", a new UUID and ".sqlite".
  // `new_id` also supplies the ids that storage makes itself.
  static std::expected<Store, SqliteError> open(const std::filesystem::path& path,
                                                UuidSource new_id = Uuid::random_v4);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  // What SQLite said about the latest failed statement, once: see
  // Connection::take_failure. For the log beside a `storage` answer.
  std::optional<SqliteError> take_failure() { return db_.take_failure(); }

  // --- Tournaments and categories -------------------------------------------

  // Every tournament, the most recently created first.
  std::expected<std::vector<TournamentSummary>, ErrorCode> list_tournaments();
  // not_found when there is no such tournament.
  std::expected<TournamentSummary, ErrorCode> load_tournament(const Uuid& tournament_id);
  // Stores the id, name and cover of a tournament the caller has checked.
  // Answers storage alone, also when the id is taken.
  std::expected<void, ErrorCode> insert_tournament(const TournamentSummary& tournament);
  // Renames the tournament and sets or removes its cover when its stored name
  // and cover are still the expected ones (draw_conflict otherwise); a change
  // to what is already stored succeeds without writing. Answers the summary.
  // The name's and the cover's own check codes come first, before the
  // tournament is looked at; then not_found for no such tournament.
  std::expected<TournamentSummary, ErrorCode> update_tournament_details(
      const Uuid& tournament_id, std::string_view name, const std::optional<std::string>& cover,
      std::string_view expected_name, const std::optional<std::string>& expected_cover);
  // Stores a category that tournament_add_category built for the tournament.
  // not_found without the tournament; competition_closed once it is completed.
  std::expected<void, ErrorCode> add_category(const Uuid& tournament_id,
                                              const CategorySummary& category);
  // Deletes a category without entries; archives one that has ever had one.
  // competition_closed once the category or its tournament is completed.
  std::expected<void, ErrorCode> delete_category(const Uuid& tournament_id,
                                                 const Uuid& category_id);

  // --- Player directory ------------------------------------------------------

  std::expected<Player, ErrorCode> get_player(const Uuid& player_id);
  // By name (ASCII letters folded), then by id.
  std::expected<std::vector<Player>, ErrorCode> list_players();
  // not_found without the player; player_in_use once the player is a member
  // of any entry.
  std::expected<void, ErrorCode> delete_player(const Uuid& player_id);
  // Creates the player (no expected copy) or updates it when the stored player
  // equals the expected copy; player_conflict otherwise. Replayable: the same
  // request id with the same request answers the first answer again, and the
  // id with another request answers player_conflict.
  std::expected<Player, ErrorCode> save_player_checked(const Uuid& request_id, const Player& player,
                                                       const std::optional<Player>& expected);

  // --- Registrations and attendance ------------------------------------------

  // The category's entries in the order they were registered, each member with
  // the check-in of its player for the category's tournament.
  std::expected<std::vector<Entry>, ErrorCode> list_entries(const Uuid& category_id);
  // Registers every entry, with its fee charge, or none of them:
  // competition_closed for a completed category or tournament, not_found for
  // an archived or missing category, already_registered when an entry's
  // players are already together in the category.
  std::expected<void, ErrorCode> insert_entries(const std::vector<Entry>& entries);
  // not_found without the entry in the tournament; competition_closed once
  // its category or the tournament is completed.
  std::expected<void, ErrorCode> set_entry_status(const Uuid& tournament_id, const Uuid& entry_id,
                                                  EntryStatus status);
  // not_found when the player is in no entry of the tournament (or there is
  // no such tournament); competition_closed once the tournament is completed.
  std::expected<void, ErrorCode> set_player_attendance(const Uuid& tournament_id,
                                                       const Uuid& player_id, bool checked_in);

  // --- Cash desk ---------------------------------------------------------------
  // Each entry's account is the append-only list of its records; totals are
  // recomputed from the whole history on every write. Cash is accepted for
  // completed tournaments, archived categories and withdrawn entries alike.

  // Stores a record the caller built whole, under the caller's id; the same
  // record sent again succeeds without writing. `created_at` is ignored.
  // not_found when the entry is not in the tournament; invalid_cash for a
  // record id that holds another record, or for a payment to an entry whose
  // payments settlements already share out; the cash rules' own code when the
  // account cannot take the amount.
  std::expected<void, ErrorCode> record_cash(const Uuid& tournament_id, const CashRecord& record);
  // Pays (`paid`) or refunds, for each entry, the player's part: what they
  // still owe, or all they have paid. With `expected`, every entry's amount
  // must be the expected one (cash_conflict otherwise). The request id makes
  // a repeat succeed without writing, in whatever order it lists its parts.
  // invalid_cash for a malformed request (no or repeated entries, expected
  // amounts that do not match the entries) or a request id that holds another
  // request; not_found when an entry is not the player's in the tournament.
  std::expected<void, ErrorCode> settle_player_cash(
      const Uuid& request_id, const Uuid& tournament_id, const Uuid& player_id,
      std::vector<Uuid> entry_ids, bool paid,
      std::optional<std::vector<ExpectedCashAmount>> expected);
  // The tournament's records in the order they were stored.
  std::expected<std::vector<CashRecord>, ErrorCode> list_cash(const Uuid& tournament_id);
  // The records and the per-player allocations of settled payments and refunds.
  std::expected<CashLedger, ErrorCode> cash_ledger(const Uuid& tournament_id);

  // --- Category rules and configurations -------------------------------------
  // A rules write names the configuration revision it was based on
  // (draw_conflict when that is not the current one). When the new rules would
  // cut stored knockout results off the bracket the write answers
  // result_impact, unless invalidate_downstream asks for those results to be
  // invalidated in the same transaction.

  // The stored rules; revision 0 with the default rules when none are stored.
  // Does not look at whether the category exists.
  std::expected<CategoryConfiguration, ErrorCode> get_category_rules(const Uuid& category_id);
  // Stores a checked category with its first configuration (revision 1).
  // not_found without the tournament; competition_closed once it is completed.
  std::expected<void, ErrorCode> create_category_with_rules(const Uuid& tournament_id,
                                                            const CategorySummary& category,
                                                            const CategoryRules& rules);
  // Rules equal to the stored ones answer the stored configuration unwritten.
  // not_found for no active category of the tournament; competition_closed
  // once it or the tournament is completed; draw_conflict and result_impact
  // as above.
  std::expected<CategoryConfiguration, ErrorCode> save_category_rules(
      const Uuid& tournament_id, const Uuid& category_id, const CategoryRules& rules,
      std::uint32_t expected_revision, bool invalidate_downstream);
  // The category's name, discipline, format and fee together with its rules;
  // a category with entries keeps its discipline and format (invalid_rules).
  // The other codes are those of save_category_rules.
  std::expected<CategoryConfiguration, ErrorCode> update_category_with_rules(
      const Uuid& tournament_id, const CategorySummary& category, const CategoryRules& rules,
      std::uint32_t expected_revision, bool invalidate_downstream);
  std::expected<CategoryEditorState, ErrorCode> get_category_editor_state(const Uuid& tournament_id,
                                                                          const Uuid& category_id);

  // --- Draws -----------------------------------------------------------------
  // Every save is a new immutable revision; the draw's own id is the request
  // id, so a repeated save with identical text is answered from its row.

  // The latest draw of the category; none without one.
  std::expected<std::optional<CategoryDraw>, ErrorCode> get_category_draw(const Uuid& category_id);
  // The stored draw with this id, whichever revision of its category it is;
  // none when no draw has the id.
  std::expected<std::optional<CategoryDraw>, ErrorCode> find_draw(const Uuid& draw_id);
  // Stores the draw as revision expected_revision + 1 when expected_revision is
  // the category's current draw revision; answers the draw as stored.
  // draw_conflict when the revision has moved or the draw's id holds another
  // draw; competition_closed once the category or the tournament is
  // completed; invalid_rules when the draw does not fit the category's rules;
  // invalid_draw when its participants are not the registered entries.
  std::expected<CategoryDraw, ErrorCode> save_category_draw(CategoryDraw draw,
                                                            std::uint32_t expected_revision);

  // --- Competition: state, match pages, results, group orders, fillers --------
  // The writes are replayable by request id (one id space shared with the
  // completion change) and check the counters of the state the client saw:
  // match_conflict when anything has moved since, when a request id holds
  // another request, or when a counter could grow no further. Every write
  // answers competition_closed once the category or the tournament is
  // completed, and invalid_result for a match, group or position that is not
  // in the draw, or for a result, order or filler that does not fit it.

  std::expected<CompetitionState, ErrorCode> get_competition_state(const Uuid& tournament_id,
                                                                   const Uuid& category_id);
  // At most 32 matches of one group round, or of one knockout round, from
  // match page * 32 on.
  std::expected<MatchPage, ErrorCode> get_match_page(const Uuid& tournament_id,
                                                     const Uuid& category_id, std::uint64_t group,
                                                     std::uint64_t round, std::uint64_t page,
                                                     bool knockout);
  // invalid_draw when the category has no draw yet.
  std::expected<ScheduledMatch, ErrorCode> save_match_result(const SaveMatchRequest& request);
  std::expected<CompetitionState, ErrorCode> save_group_order(const GroupOrderRequest& request);
  std::expected<CompetitionState, ErrorCode> save_knockout_fillers(
      const SaveFillersRequest& request);

  // --- Completion ------------------------------------------------------------
  // A completed category is read from the snapshot taken when it was
  // completed; an open one is derived live.

  std::expected<CategoryResults, ErrorCode> get_category_results(const Uuid& tournament_id,
                                                                 const Uuid& category_id);
  std::expected<TournamentProgress, ErrorCode> get_tournament_progress(const Uuid& tournament_id);
  std::expected<CategoryReport, ErrorCode> get_category_report(const Uuid& tournament_id,
                                                               const Uuid& category_id);
  // Completes or reopens a category, or the tournament; answers the
  // tournament's progress after the change. Replayable by request id.
  // completion_conflict when the version has moved since the client read it,
  // when the request asks for the state already reached, or when the request
  // id holds another request; competition_incomplete when a completion finds
  // matches still to play.
  std::expected<TournamentProgress, ErrorCode> change_completion(const CompletionRequest& request);

  // --- Table scheduling ------------------------------------------------------
  // The tables of a tournament (1..128), the matches standing on them and the
  // ready matches waiting for one, computed afresh from every open category's
  // competition on each call. A change is replayable by request id and names
  // the version text of the schedule its client saw (schedule_conflict when
  // that is not the current one).

  // not_found when there is no such tournament.
  std::expected<ScheduleState, ErrorCode> get_schedule(const Uuid& tournament_id);
  // The table where each match of the draw was last put, released ones too.
  std::expected<MatchTables, ErrorCode> get_match_tables(const Uuid& tournament_id,
                                                         const Uuid& draw_id);
  // Configures the table count, or assigns, starts, clears or removes a match;
  // answers the schedule after the change. table_busy and player_busy when the
  // table or a player is taken by another match; not_found for a match or
  // table that is not there; schedule_conflict as above, also when a request
  // id holds another request.
  std::expected<ScheduleState, ErrorCode> change_schedule(ScheduleRequest request);

 private:
  friend class StoreTestAccess;

  // --- Backups and restore (spinrok/storage/backup.hpp) -----------------------
  // The backup functions copy the live connection and replace its content.
  friend class BackupAccess;

  Store(Connection db, UuidSource new_id);

  Connection db_;
  UuidSource new_id_;
  // The records read from stored payload texts, kept so that the next read of
  // the same text does not parse it again, and the facts of the category read
  // last, kept while the file stays as they describe it (storage's
  // src/parsed_payloads.hpp and src/competition_data.hpp).
  std::unique_ptr<PayloadCaches> payloads_;
};

}  // namespace spinrok
