// Completion: the results view of a category with what still blocks its
// completion, the progress of a tournament, the version texts with which a
// client proves what it saw, and the change that completes or reopens.
//
// A completed category is frozen: its results come from the snapshot taken at
// completion, and the guards refuse every write to its competition until it is
// reopened.

#include <algorithm>
#include <string>
#include <unordered_set>

#include "competition.hpp"
#include "convention.hpp"
#include "parsed_payloads.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// A category's competition as loaded and derived once, for a caller that needs
// it beside the category's results.
struct LiveCompetition {
  // Must be complete before `view` is derived, since the view describes exactly these facts; a
  // later change to one without the other would let the results mix two states.
  CompetitionData data;
  CompetitionState view;
};

// [draw_id|null,stale,rules_revision,filler_revision,match_version,
//  [order_revisions...],category completion revision,tournament completion revision]
std::string live_category_version(const CompetitionState& view, std::uint32_t category_revision,
                                  std::uint32_t tournament_revision) {
  // Clients hand this text back and change_completion compares it whole, so element order and
  // spelling are part of the contract. A category with no draw, no configuration, no fillers and
  // nothing else recorded gives [null,false,0,0,0,[],0,0]. Because the tournament's revision is
  // the last element, completing or reopening the tournament also outdates the version of each
  // open category in it.
  std::string text = "[";
  if (view.draw_id) {
    append_json_string(text, view.draw_id->to_string());
  } else {
    text += "null";
  }
  // The comma before the flag closes the draw element, as neither branch above writes one.
  text += view.stale ? ",true," : ",false,";
  text += std::to_string(view.rules_revision) + ',' + std::to_string(view.filler_revision) + ',' +
          std::to_string(view.match_version) + ',';
  append_revision_list(text, view.order_revisions);
  text += ',' + std::to_string(category_revision) + ',' + std::to_string(tournament_revision) + ']';
  return text;
}

// [snapshot's own version as a string,category revision,tournament revision]
std::string completed_category_version(std::string_view snapshot_version,
                                       std::uint32_t category_revision,
                                       std::uint32_t tournament_revision) {
  // The snapshot's version is itself JSON text, so it goes in as one escaped string and not as a
  // nested array. It still ends in the revision from before the completion: a category completed
  // from revision 4 under tournament revision 1 carries a text ending in 4,1 and gets
  // ["[...,4,1]",5,1].
  std::string text = "[";
  append_json_string(text, snapshot_version);
  text += ',' + std::to_string(category_revision) + ',' + std::to_string(tournament_revision) + ']';
  return text;
}

// [tournament revision,[[category id,category version as a string],...]]
std::string tournament_version(std::uint32_t revision,
                               const std::vector<CategoryResults>& categories) {
  // Each category's version is embedded as a string, so a change that alters one category's
  // version alters this text too, and a client that saw the older state no longer matches. The
  // categories appear in the order given, which must therefore be the same on every read.
  std::string text = "[";
  text += std::to_string(revision);
  text += ",[";
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (i > 0) text += ',';
    text += '[';
    append_json_string(text, categories[i].category_id.to_string());
    text += ',';
    append_json_string(text, categories[i].version);
    text += ']';
  }
  text += "]]";
  return text;
}

// The knockout matches that must be decided: one fewer than the entrants,
// and the third-place match when the bracket has one.
std::uint64_t knockout_total(const CompetitionData& data, const CompetitionState& view) {
  // Counts from the slots when there are any, including those whose entry is not known yet, so the
  // total does not grow as groups finish. With 8 slots of which 2 are byes there are 6 entrants
  // and 5 matches, or 6 with a third-place match.
  std::uint64_t entrants = 0;
  if (!view.slots.empty()) {
    entrants = static_cast<std::uint64_t>(std::count_if(
        view.slots.begin(), view.slots.end(), [](const QualificationSlot& s) { return !s.bye; }));
  } else if (data.draw) {
    entrants = data.draw->participants.size();
  }
  // The subtraction is unsigned: without the test, zero entrants would wrap round to a huge total.
  std::uint64_t total = entrants == 0 ? 0 : entrants - 1;
  std::optional<std::uint64_t> final_round;
  // The final is at position 0 of the last round, so the highest round holding a position 0 is the
  // final's. Position 1 means the third-place match only in that round; in earlier rounds it is an
  // ordinary match, which is why the round is compared below. Without matches nothing is added.
  for (const auto& match : view.matches) {
    if (match.position == 0) final_round = std::max(final_round.value_or(0), match.round);
  }
  const bool third_place =
      final_round &&
      std::any_of(view.matches.begin(), view.matches.end(), [&](const ScheduledMatch& m) {
        return m.position == 1 && m.round == *final_round;
      });
  return total + (third_place ? 1 : 0);
}

// The entries that take part in the knockout: those standing in qualification
// slots when the groups feed it, else every entry placed in the draw.
std::unordered_set<Uuid> knockout_entrants(const CategoryDraw& draw, const CompetitionState& view) {
  // A set, so an entry met twice counts once. It tells final_placements which of the draw's
  // participants reached the knockout, as opposed to those who only played in a group.
  std::unordered_set<Uuid> entrants;
  if (!view.slots.empty()) {
    for (const auto& slot : view.slots) {
      // A slot without an entry adds nothing, so while groups are undecided this set can be
      // smaller than the number of entrants knockout_total counts.
      if (slot.entry_id) entrants.insert(*slot.entry_id);
    }
    return entrants;
  }
  for (const auto& section : draw.sections) {
    for (const auto& slot : section) {
      if (slot) entrants.insert(*slot);
    }
  }
  return entrants;
}

// The live results of an open category from its derived competition, all
// but the draw: the caller moves or copies that in, as it still needs `data`
// or not.
CategoryResults live_results(const Uuid& category_id, std::string name,
                             const CompletionState& category, const CompletionState& tournament,
                             const CompetitionData& data, const CompetitionState& view) {
  CategoryResults results;
  results.third_place = data.rules.third_place;
  results.category_id = category_id;
  results.category_name = std::move(name);
  // Only the revision is taken over: category_results sends completed categories to their snapshot
  // before it gets here, so the category is open. The tournament's state is copied whole, as it
  // may be completed while this runs.
  results.completion = CompletionState{category.revision, std::nullopt};
  results.tournament_completion = tournament;
  results.version = live_category_version(view, category.revision, tournament.revision);

  const auto any_group = [&](auto&& test) {
    return std::any_of(view.groups.begin(), view.groups.end(), test);
  };
  // Blockers add up instead of stopping at the first, so a client can show everything that is
  // still missing. Their texts are part of the answer.
  if (!data.draw) results.blockers.emplace_back("no_draw");
  if (view.stale) results.blockers.emplace_back("stale_draw");
  if (any_group([](const GroupStanding& g) { return !g.complete; })) {
    results.blockers.emplace_back("group_matches");
  }
  // Ranking is only held against a group whose matches are all in. A group with matches left
  // reports group_matches alone, though two groups in different states can raise both blockers.
  if (any_group([](const GroupStanding& g) { return g.complete && !g.resolved; })) {
    results.blockers.emplace_back("group_ranking");
  }
  if (std::any_of(view.slots.begin(), view.slots.end(),
                  [](const QualificationSlot& s) { return !s.bye && !s.entry_id; })) {
    results.blockers.emplace_back("qualification");
  }

  for (const auto& group : view.groups) {
    results.group_completed += group.completed;
    results.group_total += group.total;
  }
  // Counts the matches in the derived bracket that carry a result. It is set against the total
  // from the entrants and not against the number of matches listed, so matches the bracket does
  // not list yet still count as open.
  results.knockout_completed = static_cast<std::uint64_t>(std::count_if(
      view.matches.begin(), view.matches.end(), [](const ScheduledMatch& m) { return m.result; }));
  results.knockout_total = knockout_total(data, view);

  std::vector<FinalPlacement> placements;
  if (data.draw) {
    placements = final_placements(data.draw->participants, view.matches,
                                  knockout_entrants(*data.draw, view), data.rules.third_place);
    // Both tests are needed: placements may be missing although the counts agree, and the counts
    // may differ although placements exist. With 6 entrants and a third-place match, 5 results out
    // of 6 still block.
    if (placements.empty() || results.knockout_completed != results.knockout_total) {
      results.blockers.emplace_back("knockout_matches");
    }
  }
  results.ready = results.blockers.empty() && !placements.empty();
  // Placements are handed over only when nothing blocks, so a provisional ranking does not reach
  // the client or a snapshot.
  if (results.ready) results.placements = std::move(placements);
  return results;
}

// The results of an active category of the tournament: from its snapshot when
// it is completed, else derived live (from `live` when the caller has already
// loaded the competition).
std::expected<CategoryResults, ErrorCode> category_results(Connection& db, PayloadCaches& payloads,
                                                           const Uuid& tournament_id,
                                                           const Uuid& category_id,
                                                           const LiveCompetition* live = nullptr) {
  struct CategoryRow {
    std::string name;
    std::optional<std::string> snapshot;
  };
  // The tournament is part of the condition, so a category id paired with another tournament finds
  // no row, just like an archived category, and the query's error goes back to the caller.
  auto row = sql::query_one(
      db,
      "SELECT name,completion_snapshot FROM categories WHERE id=?1 AND tournament_id=?2 AND "
      "archived=0",
      [](sql::Row& r) {
        return CategoryRow{r.text(), r.optional_text()};
      },
      category_id, tournament_id);
  if (!row) return std::unexpected(row.error());
  const auto category = read_completion(db, CompletionOf::category, category_id);
  if (!category) return std::unexpected(category.error());
  const auto tournament = read_completion(db, CompletionOf::tournament, tournament_id);
  if (!tournament) return std::unexpected(tournament.error());

  // change_completion writes the completion time and the snapshot in one statement, so a completed
  // category without a readable snapshot means damaged storage and is reported as such. There is
  // no fallback to live results, which could differ from what was frozen.
  if (category->completed_at) {
    if (!row->snapshot) return std::unexpected(ErrorCode::storage);
    auto frozen = payloads.snapshots.read(*row->snapshot);
    if (!frozen) return std::unexpected(ErrorCode::storage);
    // The snapshot holds the tournament's state as it was when the category was completed; the
    // tournament may have been completed or reopened since. Both states are therefore replaced by
    // the current rows, and the version is rebuilt from the current revisions, while the rest
    // stays as frozen.
    frozen->completion = *category;
    frozen->tournament_completion = *tournament;
    frozen->version =
        completed_category_version(frozen->version, category->revision, tournament->revision);
    return std::move(*frozen);
  }

  if (live != nullptr) {
    auto results = live_results(category_id, std::move(row->name), *category, *tournament,
                                live->data, live->view);
    // Copied, because the caller owns `live` and goes on using it.
    results.draw = live->data.draw;
    return results;
  }
  auto data = load_competition_data(db, payloads, tournament_id, category_id);
  if (!data) return std::unexpected(data.error());
  // live_results reads the draw for blockers, totals and placements, so the draw may be moved out
  // of `data` only after this call.
  auto results = live_results(category_id, std::move(row->name), *category, *tournament, *data,
                              derive_competition_view(*data));
  // A tournament's progress holds every category's draw: this one is not
  // copied again.
  results.draw = std::move(data->draw);
  return results;
}

std::expected<TournamentProgress, ErrorCode> tournament_progress(Connection& db,
                                                                 PayloadCaches& payloads,
                                                                 const Uuid& tournament_id) {
  const auto completion = read_completion(db, CompletionOf::tournament, tournament_id);
  if (!completion) return std::unexpected(completion.error());
  // The fixed order matters beyond display: tournament_version lists the categories in this order,
  // and without it an unchanged tournament could yield a different version and a false conflict.
  const auto ids = sql::query_all(
      db, "SELECT id FROM categories WHERE tournament_id=?1 AND archived=0 ORDER BY rowid",
      sql::read_text, tournament_id);
  if (!ids) return std::unexpected(ids.error());

  TournamentProgress progress;
  progress.tournament_id = tournament_id;
  progress.completion = *completion;
  progress.categories.reserve(ids->size());
  for (const auto& text : *ids) {
    const auto id = Uuid::parse(text);
    if (!id) return std::unexpected(ErrorCode::storage);
    // One category that cannot be read fails the whole progress, since leaving it out would make
    // `ready` and the version speak for fewer categories than there are.
    auto results = category_results(db, payloads, tournament_id, *id);
    if (!results) return std::unexpected(results.error());
    progress.categories.push_back(std::move(*results));
  }
  // Ready means that each active category has been completed, not merely that it could be. all_of
  // is true for an empty list, so a tournament without categories is excluded separately.
  progress.ready = !progress.categories.empty() &&
                   std::all_of(progress.categories.begin(), progress.categories.end(),
                               [](const CategoryResults& c) { return c.completion.completed_at; });
  progress.version = tournament_version(completion->revision, progress.categories);
  return progress;
}

}  // namespace

std::expected<CategoryResults, ErrorCode> Store::get_category_results(const Uuid& tournament_id,
                                                                      const Uuid& category_id) {
  // One read transaction covers the name, both completion states and the facts, so the version
  // describes a single state of the file even when another connection commits in between.
  return sql::read_transaction(
      db_, [&] { return category_results(db_, *payloads_, tournament_id, category_id); });
}

std::expected<TournamentProgress, ErrorCode> Store::get_tournament_progress(
    const Uuid& tournament_id) {
  return sql::read_transaction(db_,
                               [&] { return tournament_progress(db_, *payloads_, tournament_id); });
}

std::expected<CategoryReport, ErrorCode> Store::get_category_report(const Uuid& tournament_id,
                                                                    const Uuid& category_id) {
  return sql::read_transaction(db_, [&]() -> std::expected<CategoryReport, ErrorCode> {
    // Loaded even for a completed category: its results then come from the snapshot, but the
    // report also carries the derived view and the rules, which come from the stored facts.
    auto data = load_competition_data(db_, *payloads_, tournament_id, category_id);
    if (!data) return std::unexpected(data.error());
    LiveCompetition live{std::move(*data), {}};
    live.view = derive_competition_view(live.data);
    auto results = category_results(db_, *payloads_, tournament_id, category_id, &live);
    if (!results) return std::unexpected(results.error());
    // The results hold their own copy of the draw, so moving the view and the rules out of `live`
    // takes nothing from them.
    return CategoryReport{std::move(*results), std::move(live.view), std::move(live.data.rules)};
  });
}

std::expected<TournamentProgress, ErrorCode> Store::change_completion(
    const CompletionRequest& request) {
  // The tag separates this request from the other kinds recorded in match_writes, and the same
  // text is stored for comparison when the request id is seen again.
  const auto request_text = tagged_request(kCompletionWrite, to_json(request));
  return replayable_write(
      db_, match_writes_replay<TournamentProgress>(ErrorCode::completion_conflict),
      request.request_id, request_text, [&]() -> std::expected<TournamentProgress, ErrorCode> {
        // The entity's view as it stands; the same view, with the new
        // completion, becomes the snapshot and the history row.
        std::optional<CategoryResults> category;
        // Exactly one of the two is filled below, and every later choice between them tests
        // `category` alone.
        std::optional<TournamentProgress> tournament;
        if (request.category_id) {
          // A completed tournament freezes its categories, open or not.
          if (auto open = ensure_tournament_open(db_, request.tournament_id); !open) {
            return std::unexpected(open.error());
          }
          auto results =
              category_results(db_, *payloads_, request.tournament_id, *request.category_id);
          if (!results) return std::unexpected(results.error());
          category = std::move(*results);
        } else {
          auto progress = tournament_progress(db_, *payloads_, request.tournament_id);
          if (!progress) return std::unexpected(progress.error());
          tournament = std::move(*progress);
        }
        // These are references into the loaded view. Once the new completion is assigned further
        // down, `current` shows the new state, so all checks and the next revision have to come
        // before that.
        const CompletionState& current = category ? category->completion : tournament->completion;
        const std::string& version = category ? category->version : tournament->version;
        const bool ready = category ? category->ready : tournament->ready;

        // An out-of-date client hears of the conflict before anything else.
        if (current.revision != request.expected_revision || version != request.expected_version ||
            request.complete == current.completed_at.has_value()) {
          return std::unexpected(ErrorCode::completion_conflict);
        }
        // Readiness matters only for completing; a reopening goes through without it.
        if (request.complete && !ready) return std::unexpected(ErrorCode::competition_incomplete);
        const auto revision = next_revision(current.revision, ErrorCode::completion_conflict);
        if (!revision) return std::unexpected(revision.error());
        // The revision grows in both directions, so completing from 4 gives 5 and reopening gives
        // 6, and a version seen before the round trip does not become valid again. For a reopening
        // the completion time stays empty.
        CompletionState next{*revision, std::nullopt};
        if (request.complete) {
          auto now = current_timestamp(db_);
          if (!now) return std::unexpected(now.error());
          next.completed_at = std::move(*now);
        }

        std::string payload;
        if (category) {
          // Only the completion changes before serialising. The version inside the payload stays
          // the one the client confirmed, and completed_category_version later builds on it.
          category->completion = next;
          payload = to_json(*category);
        } else {
          tournament->completion = next;
          payload = to_json(*tournament);
        }
        // Refers to the characters of `payload`, which must stay unchanged until the update has
        // run. A reopening passes no snapshot, so the stored one is cleared together with the
        // completion time.
        const std::optional<std::string_view> snapshot =
            request.complete ? std::optional<std::string_view>(payload) : std::nullopt;
        const auto marked =
            sql::execute(db_,
                         category ? "UPDATE categories SET completion_revision=?2,completed_at=?3,"
                                    "completion_snapshot=?4 WHERE id=?1"
                                  : "UPDATE tournaments SET completion_revision=?2,completed_at=?3,"
                                    "completion_snapshot=?4 WHERE id=?1",
                         category ? *request.category_id : request.tournament_id, *revision,
                         next.completed_at, snapshot);
        if (!marked) return std::unexpected(marked.error());
        // Unlike the snapshot, the history row gets the payload for a reopening too, so each
        // revision leaves a record.
        const auto recorded = sql::execute(
            db_,
            "INSERT INTO completion_history(entity_kind,entity_id,revision,payload) "
            "VALUES(?1,?2,?3,?4)",
            category ? "category" : "tournament",
            category ? *request.category_id : request.tournament_id, *revision, payload);
        if (!recorded) return std::unexpected(recorded.error());
        // Read again after both writes and in the same transaction, so the answer carries the new
        // revision and versions. It is the whole tournament's progress even when one category
        // changed, because that category's completion can make the tournament ready.
        return tournament_progress(db_, *payloads_, request.tournament_id);
      });
}

}  // namespace spinrok
