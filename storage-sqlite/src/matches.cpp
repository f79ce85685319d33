// The competition state and match pages, match results, manual group orders
// and knockout fillers.
//
// Results are never overwritten: every save and every invalidation appends a
// revision row for its match key, and "null" marks an invalidated result. The
// writes load the category's competition, apply the change in memory, derive
// what it would produce, and refuse it when the client's view is out of date
// or when it would cut off knockout results the client has not agreed to lose.

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_set>

#include "competition.hpp"
#include "convention.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// The competition facts a write starts from: competition_closed when the
// category or its tournament is completed, before anything is loaded.
std::expected<CompetitionData, ErrorCode> load_open_competition(
    Connection& db, PayloadCaches& payloads, const Uuid& tournament_id, const Uuid& category_id,
    KeptStandings standings = KeptStandings::dropped) {
  // The open check comes before the load, so a refused write reads no draw or results. Each write
  // in this file gets its facts through here, while the two page reads load directly and so still
  // answer for a completed category.
  if (auto open = ensure_category_open(db, category_id); !open) {
    return std::unexpected(open.error());
  }
  return load_competition_data(db, payloads, tournament_id, category_id, standings);
}

constexpr std::uint64_t kPageSize = 32;
// Bounds the page number as well as the round: with page at most 4096, page * kPageSize stays at
// or below 131072 and cannot overflow.
constexpr std::uint64_t kMaxPageRound = 4096;
constexpr std::uint64_t kMaxPageGroup = 2048;

// The number of rounds the page's selection has. A draw's bracket size comes
// from stored data: a layout whose size does not fit 64 bits is damaged, and
// the logarithm is taken without any loop that such a size could run away.
std::expected<std::uint64_t, ErrorCode> page_round_count(const CategoryDraw& draw,
                                                         std::uint64_t group, bool knockout) {
  // A group plays everyone against everyone, so its round count comes from its filled slots. The
  // other cases fall through to the bracket calculation below.
  if (draw.format == CompetitionFormat::groups_knockout && !knockout) {
    // A group number past the draw's sections has no rounds; it is not an error.
    if (group >= draw.sections.size()) return 0;
    const auto& section = draw.sections[group];
    // Empty slots are left out of the count, since a slot converts to true only when it holds
    // something.
    const auto n = static_cast<std::uint64_t>(
        std::count_if(section.begin(), section.end(), [](const DrawSlot& slot) { return slot; }));
    if (n < 2) return 0;
    // With an odd number one entry sits out each round, which costs a round: 5 entries need 5
    // rounds, 4 entries need 3.
    return n % 2 == 1 ? n : n - 1;
  }
  // The number of places the bracket must hold; it stays 0, and so gives 0 rounds, for a knockout
  // draw without sections. 4 groups with 2 qualifiers each make 8 places and bit_width(7) = 3
  // rounds; 6 places also need 3, since bit_width(5) = 3; 9 places need bit_width(8) = 4.
  std::uint64_t places = 0;
  if (draw.format == CompetitionFormat::groups_knockout) {
    // Both factors are stored settings. A product that wrapped around would pass for a small
    // bracket, so overflow is reported as a storage error instead.
    if (__builtin_mul_overflow(draw.settings.group_count, draw.settings.qualifiers_per_group,
                               &places)) {
      return std::unexpected(ErrorCode::storage);
    }
  } else if (!draw.sections.empty()) {
    places = draw.sections.front().size();
  }
  // log2 of the smallest power of two that is at least `places`.
  return places <= 1 ? 0 : static_cast<std::uint64_t>(std::bit_width(places - 1));
}

// Everything a group-order or filler write compares before it may change the
// knockout: the client must have seen this draw, and it must still fit.
bool is_current_draw(const CompetitionData& data, const CompetitionState& view,
                     const Uuid& draw_id) {
  // The view's draw id is optional and is tested before it is read; a category without a draw
  // matches no request.
  return !data.stale && view.draw_id && *view.draw_id == draw_id;
}

}  // namespace

namespace {

// insert_match_result on a statement that stays prepared across the rows of
// one command (see sql::execute_again): the insert compiles the table's
// closed-competition trigger each time it is prepared.
std::expected<void, ErrorCode> insert_match_result_again(Connection& db,
                                                         std::optional<sql::Statement>& statement,
                                                         const Uuid& draw_id, std::string_view key,
                                                         std::uint32_t revision,
                                                         const std::optional<MatchResult>& result) {
  // A missing result is stored as the JSON text null, not as an SQL NULL. The caller chooses the
  // revision, which must be one this match key has not used in the draw.
  const auto inserted = sql::execute_again(
      db, statement,
      "INSERT INTO match_results(draw_id,match_key,revision,payload) VALUES(?1,?2,?3,?4)", draw_id,
      key, revision, result ? to_json(*result) : std::string("null"));
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

}  // namespace

std::expected<void, ErrorCode> insert_match_result(Connection& db, const Uuid& draw_id,
                                                   std::string_view key, std::uint32_t revision,
                                                   const std::optional<MatchResult>& result) {
  // The statement lives for this one call, so a caller with several rows should go through
  // invalidate_results, which prepares the insert once for its whole loop.
  std::optional<sql::Statement> statement;
  return insert_match_result_again(db, statement, draw_id, key, revision, result);
}

// Appends a null revision for each given result and makes the same change in `data`, so that
// memory and table agree for whatever is derived next. A failure part way leaves the earlier rows
// inserted and `data` changed: the caller must then abandon the whole write and not use `data`
// again.
std::expected<void, ErrorCode> invalidate_results(Connection& db, CompetitionData& data,
                                                  const Uuid& draw_id,
                                                  const std::vector<StoredResult>& results) {
  std::optional<sql::Statement> insert;
  for (const auto& stored : results) {
    // The new row follows the revision the result was loaded with. A counter that cannot grow any
    // further ends the write as a conflict.
    const auto revision = next_revision(stored.revision, ErrorCode::match_conflict);
    if (!revision) return std::unexpected(revision.error());
    if (auto inserted =
            insert_match_result_again(db, insert, draw_id, stored.key, *revision, std::nullopt);
        !inserted) {
      return inserted;
    }
    // The entry stays, without a result but with its new revision. Erasing it would lose the
    // counter, and the next save of this match could not be checked against, or numbered after,
    // the invalidated row.
    data.results.insert_or_assign(stored.key, StoredResult{stored.key, *revision, std::nullopt});
    // Group standings are computed from group results, so only the loss of a group result makes
    // the standings in `data` out of date.
    if (!is_knockout_key(stored.key)) data.standings.reset();
  }
  return {};
}

std::expected<void, ErrorCode> insert_match_write(Connection& db, const Uuid& request_id,
                                                  std::string_view request_text,
                                                  std::string_view answer_json) {
  const auto inserted = sql::execute(
      db, "INSERT INTO match_writes(id,request_payload,result_payload) VALUES(?1,?2,?3)",
      request_id, request_text, answer_json);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// To be called once the change is already in `data`, because the cut-off results are worked out
// from it. If there are some and the client has not agreed to lose them, the answer is
// result_impact before this function writes a row; if there are none, nothing is written and the
// flag does not matter.
std::expected<void, ErrorCode> settle_cut_off_results(Connection& db, CompetitionData& data,
                                                      const Uuid& draw_id,
                                                      bool invalidate_downstream) {
  const auto stale = stale_knockout_results(data);
  if (!stale.empty() && !invalidate_downstream) return std::unexpected(ErrorCode::result_impact);
  return invalidate_results(db, data, draw_id, stale);
}

// Builds a two-element array, such as ["tag",{...}]. Two kinds of request with the same JSON body
// thus give different texts. `kind` is escaped here, but `request_json` is inserted as it stands
// and must already be valid JSON.
std::string tagged_request(std::string_view kind, std::string_view request_json) {
  std::string text = "[";
  append_json_string(text, kind);
  text += ',';
  text += request_json;
  text += ']';
  return text;
}

// ---------------------------------------------------------------------------
// Reads

std::expected<CompetitionState, ErrorCode> Store::get_competition_state(const Uuid& tournament_id,
                                                                        const Uuid& category_id) {
  // One read transaction covers the load and the derivation, so the state cannot mix facts from
  // before and after another connection's write.
  return sql::read_transaction(db_, [&]() -> std::expected<CompetitionState, ErrorCode> {
    auto data = load_competition_data(db_, *payloads_, tournament_id, category_id,
                                      KeptStandings::handed_over);
    if (!data) return std::unexpected(data.error());
    auto view = derive_competition_view(*data);
    // The standings just derived go into the cache with the facts, where a later save_match_result
    // can replace a single group's standing instead of computing them all. They are copied from
    // the view, which is still to be returned.
    data->standings = view.groups;
    // Moves `data` away, so it has to come after its last use.
    payloads_->competition.keep(db_, category_id, std::move(*data));
    return view;
  });
}

std::expected<MatchPage, ErrorCode> Store::get_match_page(const Uuid& tournament_id,
                                                          const Uuid& category_id,
                                                          std::uint64_t group, std::uint64_t round,
                                                          std::uint64_t page, bool knockout) {
  // Out-of-range numbers are refused before the database is touched.
  if (round > kMaxPageRound || group > kMaxPageGroup || page > kMaxPageRound) {
    return std::unexpected(ErrorCode::invalid_result);
  }
  return sql::read_transaction(db_, [&]() -> std::expected<MatchPage, ErrorCode> {
    auto data = load_competition_data(db_, *payloads_, tournament_id, category_id,
                                      KeptStandings::handed_over);
    if (!data) return std::unexpected(data.error());
    auto matches = matches_of_page(*data, group, round, knockout);
    MatchPage answer;
    // Without a draw there are no rounds to count, and round_count keeps its initial value.
    if (data->draw) {
      const auto rounds = page_round_count(*data->draw, group, knockout);
      if (!rounds) return std::unexpected(rounds.error());
      answer.round_count = *rounds;
    }
    // The total counts the whole selection, not just the page, so that a client can tell how many
    // pages there are.
    answer.total = matches.size();
    // Both ends are clamped to the list, so a page past the end is empty and not an error. With 70
    // matches, page 2 covers 64 to 70, while page 3 starts at min(96, 70) = 70 and holds nothing.
    const auto first = std::min<std::uint64_t>(page * kPageSize, matches.size());
    const auto last = std::min<std::uint64_t>(first + kPageSize, matches.size());
    answer.matches.assign(std::make_move_iterator(matches.begin() + first),
                          std::make_move_iterator(matches.begin() + last));
    // The draw and rules are copied, not moved, because `data` goes into the cache whole a few
    // lines below.
    answer.draw = data->draw;
    answer.rules = data->rules;
    answer.rules_revision = data->rules_revision;
    answer.stale = data->stale;
    payloads_->competition.keep(db_, category_id, std::move(*data));
    return answer;
  });
}

// ---------------------------------------------------------------------------
// Match results

std::expected<ScheduledMatch, ErrorCode> Store::save_match_result(const SaveMatchRequest& request) {
  // Checks what can be judged from the result alone, before a write is begun.
  if (auto valid = checked(validate_match_result(request.result)); !valid) {
    return std::unexpected(valid.error());
  }
  const auto request_text = to_json(request);
  // The category's facts as the save leaves them, kept once it has committed.
  std::optional<CompetitionData> written;
  // The lambda applies the result in memory, settles the knockout results it cuts off, and only
  // then writes its own rows. `written` is set in its last step, so the cache is left alone
  // whenever the lambda does not get that far.
  auto saved = replayable_write(
      db_, match_writes_replay<ScheduledMatch>(ErrorCode::match_conflict), request.request_id,
      request_text, [&]() -> std::expected<ScheduledMatch, ErrorCode> {
        const auto key = parse_match_key(request.key);
        if (!key) return std::unexpected(key.error());
        auto data = load_open_competition(db_, *payloads_, request.tournament_id,
                                          request.category_id, KeptStandings::handed_over);
        if (!data) return std::unexpected(data.error());
        // Has to precede the comparisons below, which read the draw's id and format.
        if (!data->draw) return std::unexpected(ErrorCode::invalid_draw);
        // The client must have entered the result against the current draw and rules. The rules
        // carried by the result are compared as well as their revision number, since they are
        // stored with it.
        if (data->stale || data->draw->id != request.draw_id ||
            data->rules_revision != request.rules_revision || request.result.rules != data->rules) {
          return std::unexpected(ErrorCode::match_conflict);
        }
        const bool knockout_key = is_knockout_key(request.key);
        // A pure knockout draw has no group matches, so a group key cannot name one of its
        // matches.
        if (data->draw->format == CompetitionFormat::knockout && !knockout_key) {
          return std::unexpected(ErrorCode::invalid_result);
        }

        // The key is looked up among the matches the draw really has in that round. A well-formed
        // key for a match that does not exist finds nothing and is refused.
        auto round = matches_of_page(*data, key->group, key->round, knockout_key);
        const auto found = std::find_if(round.begin(), round.end(), [&](const ScheduledMatch& m) {
          return m.key == request.key;
        });
        if (found == round.end()) return std::unexpected(ErrorCode::invalid_result);
        ScheduledMatch match = std::move(*found);
        // Tested before the sides, so a client whose view is out of date is told of a conflict and
        // not of an invalid result.
        if (match.revision != request.expected_revision) {
          return std::unexpected(ErrorCode::match_conflict);
        }
        // An unknown side compares unequal to any entry.
        if (match.bye || match.first != request.result.first ||
            match.second != request.result.second) {
          // A bye has no result to enter. The sides must also stand in the scheduled order: for a
          // match of A against B, a result given as B against A is refused.
          return std::unexpected(ErrorCode::invalid_result);
        }
        const auto revision = next_revision(request.expected_revision, ErrorCode::match_conflict);
        if (!revision) return std::unexpected(revision.error());
        // A group result resets the group's manual order, which raises the
        // order's revision too: that counter must be able to grow as well.
        const bool group_key = !knockout_key;
        // Checked before anything is changed: at 4294967295 the increment below would wrap to 0. A
        // group without an order row has no counter to check.
        if (group_key) {
          const auto order = data->group_order_revisions.find(key->group);
          if (order != data->group_order_revisions.end() &&
              order->second == std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(ErrorCode::match_conflict);
          }
        }

        // The result goes into memory first, because the standing and the cut-off results below
        // are derived from `data`, not from the table.
        data->results.insert_or_assign(request.key,
                                       StoredResult{request.key, *revision, request.result});
        if (group_key) {
          // Must happen before the standing is computed, which takes the manual orders into
          // account.
          data->group_orders.erase(key->group);
          // The reset below, of an order row the group has.
          const auto order = data->group_order_revisions.find(key->group);
          // Mirrors the UPDATE further down, which likewise touches only an existing row. If the
          // two differed, the cached revision would no longer match the stored one.
          if (order != data->group_order_revisions.end()) ++order->second;
          // Only this group's standing changes.
          if (data->standings) {
            // If the standing cannot be computed or the group has no place in the list, all the
            // standings are dropped, so that none from before this result is kept.
            auto standing = compute_group_standing(*data->draw, data->rules, data->results,
                                                   data->group_orders, key->group);
            if (standing && key->group < data->standings->size()) {
              (*data->standings)[key->group] = std::move(*standing);
            } else {
              data->standings.reset();
            }
          }
        }
        // Comes after the result and the group's standing are up to date, since either may change
        // who plays in later knockout matches. A refusal here ends the save before this match's
        // own row is inserted.
        if (auto settled =
                settle_cut_off_results(db_, *data, request.draw_id, request.invalidate_downstream);
            !settled) {
          return std::unexpected(settled.error());
        }
        if (group_key) {
          // A plain UPDATE: a group that never had a manual order has no row, and nothing happens.
          // An existing row is emptied rather than deleted, so its revision keeps rising and an
          // older one is never valid again.
          const auto reset = sql::execute(
              db_,
              "UPDATE group_orders SET revision=revision+1,payload='null' WHERE draw_id=?1 AND "
              "group_number=?2",
              request.draw_id, key->group);
          if (!reset) return std::unexpected(reset.error());
        }
        if (auto inserted =
                insert_match_result(db_, request.draw_id, request.key, *revision, request.result);
            !inserted) {
          return std::unexpected(inserted.error());
        }
        // The answer is the scheduled match found above with the new result and revision filled
        // in; its sides were checked to be the same.
        match.result = request.result;
        match.revision = *revision;
        written = std::move(*data);
        return match;
      });
  // Both tests are needed: the lambda may have set `written` and the write still fail afterwards,
  // and facts that were not stored must not reach the cache.
  if (saved && written) payloads_->competition.keep(db_, request.category_id, std::move(*written));
  return saved;
}

// ---------------------------------------------------------------------------
// Group orders and knockout fillers

namespace {

// The opening both decisions share: replayable under the match writes'
// request ids (the request text tagged with `tag`), refused for a completed
// category, and decided on the open category's data and the view derived
// from it.
template <class Request, class Decide>
std::expected<CompetitionState, ErrorCode> decide_on_groups(Connection& db, PayloadCaches& payloads,
                                                            std::string_view tag,
                                                            const Request& request,
                                                            Decide&& decide) {
  // The tag is part of the stored request text, so a request id used for one kind of decision does
  // not match a request of the other kind.
  const auto request_text = tagged_request(tag, to_json(request));
  return replayable_write(
      db, match_writes_replay<CompetitionState>(ErrorCode::match_conflict), request.request_id,
      request_text, [&]() -> std::expected<CompetitionState, ErrorCode> {
        auto data = load_open_competition(db, payloads, request.tournament_id, request.category_id);
        if (!data) return std::unexpected(data.error());
        // Shows the state before the decision. `decide` compares the request with it, changes
        // `data`, and must derive a new view for its answer. Unlike save_match_result, nothing
        // here puts the changed `data` into the cache.
        const auto view = derive_competition_view(*data);
        return decide(*data, view);
      });
}

// The step both decisions take once their change is in `data`: the knockout
// results it cuts off are refused or invalidated, then the decision's own
// revision follows the one the request was based on.
template <class Request>
std::expected<std::uint32_t, ErrorCode> settle_then_next_revision(Connection& db,
                                                                  CompetitionData& data,
                                                                  const Request& request) {
  // The caller must already have put its change in `data` and checked expected_revision against
  // the current revision, because the new number is taken from the request. An error from the
  // second step can follow rows already written by the first, so the caller has to pass it on and
  // end the write.
  if (auto settled =
          settle_cut_off_results(db, data, request.draw_id, request.invalidate_downstream);
      !settled) {
    return std::unexpected(settled.error());
  }
  return next_revision(request.expected_revision, ErrorCode::match_conflict);
}

}  // namespace

std::expected<CompetitionState, ErrorCode> Store::save_group_order(
    const GroupOrderRequest& request) {
  return decide_on_groups(
      db_, *payloads_, kGroupOrderWrite, request,
      [&](CompetitionData& data,
          const CompetitionState& view) -> std::expected<CompetitionState, ErrorCode> {
        // Comes first because it guards the indexing below. order_revisions and result_versions
        // are indexed without a check of their own, relying on the view to give them an entry for
        // each group.
        if (request.group >= view.groups.size()) return std::unexpected(ErrorCode::invalid_result);
        if (!is_current_draw(data, view, request.draw_id)) {
          return std::unexpected(ErrorCode::match_conflict);
        }
        const auto group = static_cast<std::size_t>(request.group);
        const auto& standing = view.groups[group];
        // An order can be set only for a finished group, and only by a client that saw its current
        // order and current results.
        if (!standing.complete || view.order_revisions[group] != request.expected_revision ||
            view.result_versions[group] != request.expected_result_version) {
          return std::unexpected(ErrorCode::match_conflict);
        }

        // A request without an order removes the manual one. An order given must name each entry
        // of the standing exactly once, which takes both tests: for A, B, C the order A, B, C, C
        // has the right set but the wrong size, and A, B, B has the right size but the wrong set.
        if (request.order) {
          const auto& order = *request.order;
          std::unordered_set<Uuid> rows;
          for (const auto& row : standing.rows) rows.insert(row.entry_id);
          if (order.size() != standing.rows.size() ||
              std::unordered_set<Uuid>(order.begin(), order.end()) != rows) {
            return std::unexpected(ErrorCode::invalid_result);
          }
          data.group_orders[request.group] = order;
        } else {
          data.group_orders.erase(request.group);
        }
        // The standings in `data` may still reflect the previous order. They must go before the
        // next step works out which knockout results are cut off.
        data.standings.reset();
        const auto revision = settle_then_next_revision(db_, data, request);
        if (!revision) return std::unexpected(revision.error());
        // Removing an order also writes a row, with an empty order as its payload, so the revision
        // goes on counting. The overwrite loses no other decision, since the stored revision was
        // compared with the request's above.
        const auto stored = sql::execute(
            db_,
            "INSERT INTO group_orders(draw_id,group_number,revision,payload) VALUES(?1,?2,?3,?4) "
            "ON CONFLICT(draw_id,group_number) DO UPDATE SET "
            "revision=excluded.revision,payload=excluded.payload",
            request.draw_id, request.group, *revision, to_json(request.order));
        if (!stored) return std::unexpected(stored.error());
        // Set before the view is derived, so that the answer carries the revision the client must
        // send with its next order for this group.
        data.group_order_revisions[request.group] = *revision;
        return derive_competition_view(data);
      });
}

std::expected<CompetitionState, ErrorCode> Store::save_knockout_fillers(
    const SaveFillersRequest& request) {
  return decide_on_groups(
      db_, *payloads_, kKnockoutFillersWrite, request,
      [&](CompetitionData& data,
          const CompetitionState& view) -> std::expected<CompetitionState, ErrorCode> {
        // Fillers depend on who qualified, so everything that decides this must be as the client
        // saw it: results, rules, and each group's order and result version. The last two are
        // compared as whole lists, and a change in a single group is a conflict.
        if (!is_current_draw(data, view, request.draw_id) ||
            view.match_version != request.expected_match_version ||
            view.filler_revision != request.expected_revision ||
            data.rules_revision != request.rules_revision ||
            view.order_revisions != request.order_revisions ||
            view.result_versions != request.result_versions) {
          return std::unexpected(ErrorCode::match_conflict);
        }
        // all_of is true for an empty list, so a draw without groups has to be refused separately.
        if (view.groups.empty() ||
            !std::all_of(view.groups.begin(), view.groups.end(),
                         [](const GroupStanding& g) { return g.complete && g.resolved; })) {
          return std::unexpected(ErrorCode::invalid_result);
        }

        const auto slot_count = qualification_slots(*data.draw, view.groups).size();
        std::unordered_set<Uuid> participants;
        for (const auto& entry : data.draw->participants) participants.insert(entry.id);
        std::unordered_set<Uuid> chosen;
        for (const auto& [slot, choice] : request.fillers) {
          // Slots are numbered from 0: with 8 slots, 7 is the last one accepted.
          if (slot >= slot_count) return std::unexpected(ErrorCode::invalid_result);
          // insert reports false for an entry already chosen, so the same entry in slots 0 and 3
          // is refused. Choices of another kind are not put in the set and may repeat.
          if (choice.kind == FillerKind::entry &&
              (!participants.contains(choice.entry_id) || !chosen.insert(choice.entry_id).second)) {
            return std::unexpected(ErrorCode::invalid_result);
          }
        }

        // The request's fillers replace the whole former set; a slot it leaves out has no filler
        // afterwards. This has to precede the next step, which looks for cut-off results in the
        // changed `data`.
        data.fillers = request.fillers;
        const auto revision = settle_then_next_revision(db_, data, request);
        if (!revision) return std::unexpected(revision.error());
        data.filler_revision = *revision;
        // A draw has a single filler row, overwritten by each save, unlike match results, which
        // gain a row per revision.
        const auto stored = sql::execute(
            db_,
            "INSERT INTO knockout_fillers(draw_id,revision,payload) VALUES(?1,?2,?3) ON "
            "CONFLICT(draw_id) DO UPDATE SET revision=excluded.revision,payload=excluded.payload",
            request.draw_id, *revision, to_json(request.fillers));
        if (!stored) return std::unexpected(stored.error());
        return derive_competition_view(data);
      });
}

}  // namespace spinrok
