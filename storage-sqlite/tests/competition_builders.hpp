#pragma once
// Builders for the competition tests: a tournament with categories, their
// entries and rules, draws laid out by hand, and matches played through the
// store's own writes.
//
// Ids: tournament 1; category c (11, 12, ...); entry n of category c is
// c * 1000 + n, its player 0x100000 + c * 1000 + n; draw k of category c is
// 0x200000 + c * 100 + k; request ids count up from 0x300000.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/storage/store.hpp"
#include "store_test_support.hpp"

namespace spinrok {

// Failure messages show identifiers as text rather than bytes.
inline void PrintTo(const Uuid& id, std::ostream* os) { *os << id.to_string(); }

}  // namespace spinrok

namespace spinrok::testing_support {

inline Uuid tournament_uuid() { return test_uuid(1); }
inline Uuid category_uuid(std::uint32_t c) { return test_uuid(c); }
inline Uuid entry_uuid(std::uint32_t c, std::uint32_t n) { return test_uuid(c * 1000 + n); }
inline Uuid player_uuid(std::uint32_t c, std::uint32_t n) {
  return test_uuid(0x100000 + c * 1000 + n);
}
inline Uuid draw_uuid(std::uint32_t c, std::uint32_t k) {
  return test_uuid(0x200000 + c * 100 + k);
}

inline CategoryRules knockout_rules(ThirdPlaceRule third_place = ThirdPlaceRule::shared) {
  CategoryRules rules = default_rules();
  rules.third_place = third_place;
  return rules;
}

inline CategoryRules groups_rules(std::uint64_t group_count, std::uint64_t qualifiers,
                                  KnockoutFilling filling = KnockoutFilling::bye) {
  CategoryRules rules = default_rules();
  rules.group_count = group_count;
  rules.qualifiers_per_group = qualifiers;
  rules.knockout_filling = filling;
  return rules;
}

// A section of category c: entry numbers, 0 for an empty place.
inline DrawSection section(std::uint32_t c, std::initializer_list<std::uint32_t> numbers) {
  DrawSection slots;
  for (const auto n : numbers) slots.push_back(n == 0 ? DrawSlot{} : DrawSlot{entry_uuid(c, n)});
  return slots;
}

// A result that `winner` takes in straight sets of points_to_win to 0.
inline MatchResult straight_win(const Uuid& first, const Uuid& second, const Uuid& winner,
                                const CategoryRules& rules) {
  MatchResult result{first, second, winner, MatchOutcome::played, {}, rules};
  const bool first_wins = winner == first;
  for (int i = 0; i < rules.best_of / 2 + 1; ++i) {
    result.sets.push_back(first_wins ? SetScore{rules.points_to_win, 0}
                                     : SetScore{0, rules.points_to_win});
  }
  return result;
}

// Drives a store through its competition writes. Every write it sends gets a
// new request id; requests() lists them so tests can resend one.
class Competition {
 public:
  explicit Competition(Store& store) : store_(store) {}

  Store& store() { return store_; }
  Connection& db() { return StoreTestAccess::connection(store_); }

  void tournament() {
    TournamentSummary t;
    t.id = tournament_uuid();
    t.name = "Cup";
    ASSERT_TRUE(store_.insert_tournament(t).has_value());
  }

  // A category with its rules and `entries` registered single entries.
  void category(std::uint32_t c, CompetitionFormat format, const CategoryRules& rules,
                std::uint32_t entries) {
    CategorySummary summary;
    summary.id = category_uuid(c);
    summary.name = "Category " + std::to_string(c);
    summary.format = format;
    ASSERT_TRUE(store_.create_category_with_rules(tournament_uuid(), summary, rules).has_value());
    add_entries(c, 1, entries);
  }

  // Registers entries first..last of category c, each with its own player.
  void add_entries(std::uint32_t c, std::uint32_t first, std::uint32_t last) {
    std::vector<Entry> batch;
    for (std::uint32_t n = first; n <= last; ++n) {
      const std::string name = "Player " + std::to_string(c) + "." + std::to_string(n);
      exec("INSERT INTO players (id, name, club) VALUES ('" + player_uuid(c, n).to_string() +
           "', '" + name + "', 'Club')");
      Entry entry;
      entry.id = entry_uuid(c, n);
      entry.category_id = category_uuid(c);
      entry.members.push_back(EntryMember{player_uuid(c, n), name, "Club", false});
      batch.push_back(entry);
    }
    ASSERT_TRUE(store_.insert_entries(batch).has_value());
  }

  // Draw k of category c over the given sections, with the category's
  // registered entries as participants.
  CategoryDraw draw(std::uint32_t c, std::uint32_t k, CompetitionFormat format,
                    std::vector<DrawSection> sections, DrawSettings settings = {}) {
    CategoryDraw draw;
    draw.id = draw_uuid(c, k);
    draw.category_id = category_uuid(c);
    draw.format = format;
    draw.mode = DrawMode::manual;
    draw.random_seed = test_uuid(0x400000 + c * 100 + k);
    draw.settings = settings;
    auto entries = store_.list_entries(category_uuid(c));
    EXPECT_TRUE(entries.has_value());
    for (auto& entry : entries.value_or(std::vector<Entry>{})) {
      if (entry.status != EntryStatus::registered) continue;
      for (auto& member : entry.members) member.checked_in = false;
      draw.participants.push_back(entry);
    }
    draw.sections = std::move(sections);
    return draw;
  }

  CategoryDraw knockout_draw(std::uint32_t c, std::uint32_t k,
                             std::initializer_list<std::uint32_t> bracket) {
    return draw(c, k, CompetitionFormat::knockout, {section(c, bracket)});
  }

  CategoryDraw groups_draw(std::uint32_t c, std::uint32_t k, std::vector<DrawSection> groups,
                           std::uint64_t qualifiers) {
    const DrawSettings settings{groups.size(), qualifiers};
    return draw(c, k, CompetitionFormat::groups_knockout, std::move(groups), settings);
  }

  // Category c in two groups of four, entries 1..4 and 5..8, two qualifiers
  // each: draw 1 saved, nothing played.
  void two_groups_of_four(std::uint32_t c) {
    category(c, CompetitionFormat::groups_knockout, groups_rules(2, 2), 8);
    save(groups_draw(c, 1, {section(c, {1, 2, 3, 4}), section(c, {5, 6, 7, 8})}, 2));
  }

  // The same with every group match played, the lower entry number winning.
  void played_groups_of_four(std::uint32_t c) {
    two_groups_of_four(c);
    play_groups(c);
  }

  // Saves the draw as the category's next revision; the stored draw.
  CategoryDraw save(const CategoryDraw& draw) {
    const auto current = store_.get_category_draw(draw.category_id);
    EXPECT_TRUE(current.has_value());
    const std::uint32_t revision = current && *current ? (*current)->revision : 0;
    auto stored = store_.save_category_draw(draw, revision);
    EXPECT_TRUE(stored.has_value()) << "draw not saved";
    return stored.value_or(draw);
  }

  CompetitionState state(std::uint32_t c) {
    auto state = store_.get_competition_state(tournament_uuid(), category_uuid(c));
    EXPECT_TRUE(state.has_value());
    return state.value_or(CompetitionState{});
  }

  // The match of a key as the category's pages show it now.
  ScheduledMatch match(std::uint32_t c, const std::string& key) {
    std::vector<ScheduledMatch> candidates;
    if (key.starts_with("ko:")) {
      candidates = state(c).matches;
    } else {
      std::uint64_t group = 0, round = 0, index = 0;
      EXPECT_EQ(std::sscanf(key.c_str(), "group:%lu:%lu:%lu", &group, &round, &index), 3);
      auto page =
          store_.get_match_page(tournament_uuid(), category_uuid(c), group, round, 0, false);
      EXPECT_TRUE(page.has_value());
      if (page) candidates = page->matches;
    }
    for (auto& m : candidates) {
      if (m.key == key) return m;
    }
    ADD_FAILURE() << "no match " << key;
    return {};
  }

  // A request that saves a straight win for the first or second side of the
  // match as the client sees it now.
  SaveMatchRequest result_request(std::uint32_t c, const std::string& key, bool first_wins,
                                  bool invalidate_downstream = false) {
    const auto m = match(c, key);
    const auto configuration = store_.get_category_rules(category_uuid(c));
    EXPECT_TRUE(configuration.has_value());
    const auto draw = store_.get_category_draw(category_uuid(c));
    EXPECT_TRUE(draw.has_value() && draw->has_value());
    SaveMatchRequest request;
    request.request_id = next_request_id();
    request.tournament_id = tournament_uuid();
    request.category_id = category_uuid(c);
    request.draw_id = draw && *draw ? (*draw)->id : Uuid();
    request.rules_revision = configuration ? configuration->revision : 0;
    request.key = key;
    request.expected_revision = m.revision;
    const Uuid first = m.first.value_or(Uuid());
    const Uuid second = m.second.value_or(Uuid());
    request.result = straight_win(first, second, first_wins ? first : second,
                                  configuration ? configuration->rules : default_rules());
    request.invalidate_downstream = invalidate_downstream;
    return request;
  }

  // A request for a group's manual order (nullopt to drop it), against the
  // counters of the state as the client sees it now.
  GroupOrderRequest group_order_request(std::uint32_t c, std::uint64_t group,
                                        std::optional<std::vector<Uuid>> order) {
    const auto seen = state(c);
    GroupOrderRequest request;
    request.request_id = next_request_id();
    request.tournament_id = tournament_uuid();
    request.category_id = category_uuid(c);
    request.draw_id = seen.draw_id.value_or(Uuid());
    request.group = group;
    if (group < seen.groups.size()) {
      request.expected_revision = seen.order_revisions[group];
      request.expected_result_version = seen.result_versions[group];
    }
    request.order = std::move(order);
    return request;
  }

  // Plays the match and expects the save to succeed.
  ScheduledMatch play(std::uint32_t c, const std::string& key, bool first_wins = true) {
    auto saved = store_.save_match_result(result_request(c, key, first_wins));
    EXPECT_TRUE(saved.has_value()) << key << ": " << (saved ? "" : error_code_name(saved.error()));
    return saved.value_or(ScheduledMatch{});
  }

  // Plays every group match of category c, the entry with the lower number
  // winning, so that every group ends fully ranked in entry order.
  void play_groups(std::uint32_t c) {
    const auto groups = state(c).groups.size();
    for (std::uint64_t g = 0; g < groups; ++g) {
      for (std::uint64_t r = 0;; ++r) {
        auto page = store_.get_match_page(tournament_uuid(), category_uuid(c), g, r, 0, false);
        ASSERT_TRUE(page.has_value());
        if (r >= page->round_count) break;
        for (const auto& m : page->matches) play(c, m.key, m.first < m.second);
      }
    }
  }

  // Plays the knockout until no playable match is left, the first side winning.
  void play_knockout(std::uint32_t c) {
    for (;;) {
      bool played = false;
      for (const auto& m : state(c).matches) {
        if (!m.bye && !m.result && m.first && m.second) {
          play(c, m.key);
          played = true;
          break;
        }
      }
      if (!played) return;
    }
  }

  // The result history of draw k of category c in the order it was written:
  // "key@revision=1" for an invalidation, "=0" for a result.
  std::string result_rows(std::uint32_t c, std::uint32_t k = 1) {
    return scalar(
        "SELECT COALESCE(group_concat(match_key || '@' || revision || '=' || "
        "(payload = 'null'), ' '), '') FROM (SELECT * FROM match_results WHERE "
        "draw_id='" +
        draw_uuid(c, k).to_string() + "' ORDER BY id)");
  }

  std::string scalar(const std::string& sql) { return testing_support::scalar(db().handle(), sql); }

  Uuid next_request_id() { return test_uuid(0x300000 + ++requests_); }

  void exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db().handle(), sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
    sqlite3_free(message);
  }

 private:
  Store& store_;
  std::uint32_t requests_ = 0;
};

}  // namespace spinrok::testing_support
