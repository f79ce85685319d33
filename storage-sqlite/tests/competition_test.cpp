// A category's competition: loading its stored facts, the derived state with
// its counters, staleness, cut-off knockout results, match pages and keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "competition.hpp"
#include "competition_builders.hpp"
#include "spinrok/records/json.hpp"
#include "statement_hooks.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// A ko key carries two numbers and leaves the first field of MatchKey at 0, which group 0 gives as
// well, so the parsed value alone does not tell which form was read. 18446744073709551615 is 2^64
// - 1, the largest number accepted; the next one up is refused rather than wrapped to 0.
TEST(MatchKeys, ParseTheTwoFormsExactly) {
  const struct {
    const char* key;
    std::optional<MatchKey> parsed;
  } cases[] = {
      {"ko:0:1", MatchKey{0, 0, 1}},
      {"ko:3:7", MatchKey{0, 3, 7}},
      {"group:2:1:0", MatchKey{2, 1, 0}},
      {"ko:+3:+0", MatchKey{0, 3, 0}},  // a leading plus is accepted and ignored
      {"group:0:0:18446744073709551615", MatchKey{0, 0, 18446744073709551615u}},
      {"ko:-1:0", std::nullopt},
      {"ko::0", std::nullopt},
      {"ko:1", std::nullopt},
      {"ko:1:2:", std::nullopt},  // a trailing colon is one more, empty, part
      {"ko:1:2:3", std::nullopt},
      {"KO:1:2", std::nullopt},
      {"Group:1:2:3", std::nullopt},
      {"group:1:2", std::nullopt},
      {"group:1:2:3:4", std::nullopt},
      {"ko:18446744073709551616:0", std::nullopt},
      {"ko:1:2x", std::nullopt},
      {"ko:1: 2", std::nullopt},
      {"ko:++1:2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto parsed = parse_match_key(c.key);
    if (c.parsed) {
      EXPECT_EQ(parsed, *c.parsed);
    } else {
      EXPECT_EQ(parsed, std::unexpected(ErrorCode::invalid_result));
    }
  }
}

// Tournament 1 with knockout category 11 (entries 1..4) and groups category
// 12 (two groups of four, two qualifiers), both drawn.
class CompetitionView : public StoreFixture {
 protected:
  // A draw names entries of its category, so each category and its entries exist before its draw
  // is saved. Two groups with two qualifiers each send four entries on, which gives category 12 a
  // knockout of two semifinals and a final.
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
    c_.category(12, CompetitionFormat::groups_knockout, groups_rules(2, 2), 8);
    c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
    c_.save(c_.groups_draw(12, 1, {section(12, {1, 2, 3, 4}), section(12, {5, 6, 7, 8})}, 2));
  }
  // A failed load marks the test as failed and returns empty data instead of stopping here. Tests
  // that expect an error call load_competition_data themselves.
  CompetitionData load(std::uint32_t c) {
    auto data = load_competition_data(db(), payloads(), tournament_uuid(), category_uuid(c));
    EXPECT_TRUE(data.has_value());
    return data ? std::move(*data) : CompetitionData{};
  }
  // Writes the row by plain SQL instead of through the store, so a test can choose its key,
  // revision and payload freely. The row belongs to the first draw of the category. The payload is
  // put between single quotes as it stands, so it must contain none; the text null stands for an
  // invalidated result.
  void insert_result_row(std::uint32_t c, const std::string& key, std::uint32_t revision,
                         const std::string& payload) {
    exec("INSERT INTO match_results (draw_id, match_key, revision, payload) VALUES ('" +
         draw_uuid(c, 1).to_string() + "', '" + key + "', " + std::to_string(revision) + ", '" +
         payload + "')");
  }
  Competition c_{store()};
};

TEST_F(CompetitionView, CategoryWithoutDrawHasAnEmptyState) {
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 2);
  CompetitionState expected;
  expected.rules_revision = 1;
  EXPECT_EQ(c_.state(13), expected);

  // Adding the summary alone stores no rules: the state keeps its default values throughout, while
  // the load still supplies default_rules().
  CategorySummary bare;
  bare.id = category_uuid(14);
  bare.name = "Without rules";
  ASSERT_TRUE(store().add_category(tournament_uuid(), bare).has_value());
  EXPECT_EQ(c_.state(14), CompetitionState{});
  EXPECT_EQ(load(14).rules, default_rules());
}

TEST_F(CompetitionView, OnlyAnActiveCategoryOfTheTournamentLoads) {
  TournamentSummary other;
  other.id = test_uuid(2);
  other.name = "Other";
  ASSERT_TRUE(store().insert_tournament(other).has_value());
  EXPECT_EQ(load_competition_data(db(), payloads(), test_uuid(2), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
  exec("UPDATE categories SET archived=1 WHERE id='" + category_uuid(11).to_string() + "'");
  // The archived category is refused before any other statement runs.
  std::vector<std::string> statements;
  set_statement_hook(db(), [&](std::uint64_t, std::string_view sql) {
    statements.emplace_back(sql);
    return false;
  });
  EXPECT_EQ(load_competition_data(db(), payloads(), tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
  // The hook holds a reference to the local list, so it is removed before the list goes away and
  // before the next store call could add statements of its own.
  set_statement_hook(db(), nullptr);
  EXPECT_EQ(statements.size(), 1u);
  EXPECT_EQ(store().get_competition_state(tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(CompetitionView, AWithdrawalMakesTheDrawStaleUntilTheEntryReturns) {
  EXPECT_FALSE(c_.state(11).stale);
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 2), EntryStatus::withdrawn));
  // Staleness is worked out from the entries when the state is read and is not stored with the
  // draw, so bringing the entry back clears it without a new draw.
  EXPECT_TRUE(c_.state(11).stale);
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 2), EntryStatus::registered));
  EXPECT_FALSE(c_.state(11).stale);
  c_.add_entries(11, 5, 5);
  EXPECT_TRUE(c_.state(11).stale) << "an entry registered after the draw";
}

TEST_F(CompetitionView, GroupSettingsOfTheRulesStaleOnlyAGroupsDraw) {
  auto changed = knockout_rules();
  changed.group_count = 3;
  ASSERT_TRUE(store().save_category_rules(tournament_uuid(), category_uuid(11), changed, 1, false));
  EXPECT_FALSE(c_.state(11).stale);

  ASSERT_TRUE(store().save_category_rules(tournament_uuid(), category_uuid(12), groups_rules(2, 1),
                                          1, false));
  EXPECT_TRUE(c_.state(12).stale);
  // The save above moved the rules to revision 2, hence the 2 expected here. The rules now have a
  // later revision but ask for two groups and two qualifiers again, and the draw is current: the
  // settings are compared, not the revision.
  ASSERT_TRUE(store().save_category_rules(tournament_uuid(), category_uuid(12), groups_rules(2, 2),
                                          2, false));
  EXPECT_FALSE(c_.state(12).stale);
}

TEST_F(CompetitionView, ADrawThatPlacesAnEntryTwiceOrInAnotherFormatIsStale) {
  exec("UPDATE categories SET format='groups_knockout' WHERE id='" + category_uuid(11).to_string() +
       "'");
  EXPECT_TRUE(c_.state(11).stale);
  // Puts the format back first, so that the doubled entry is the one reason left for the draw to
  // be stale.
  exec("UPDATE categories SET format='knockout' WHERE id='" + category_uuid(11).to_string() + "'");
  // Entry 4 twice, entry 3 nowhere: four places, but not the four participants.
  c_.save(c_.knockout_draw(11, 2, {1, 2, 4, 4}));
  EXPECT_TRUE(c_.state(11).stale);
}

TEST_F(CompetitionView, CountersCountEveryLatestRevisionInvalidatedOnesIncluded) {
  c_.play(12, "group:0:0:0");
  c_.play(12, "group:1:0:0");
  c_.play(12, "group:1:1:0");
  insert_result_row(12, "group:1:1:0", 2, "null");  // invalidated: gone, but counted
  insert_result_row(12, "ko:0:0", 4, "null");
  const auto state = c_.state(12);
  // In order: group:0:0:0 and group:1:0:0 at 1, group:1:1:0 at 2, ko:0:0 at 4, together 8. The
  // counter adds up revision numbers, not rows, so the single ko:0:0 row brings in 4.
  EXPECT_EQ(state.match_version, 1u + 1u + 2u + 4u);
  // Group 0 has 1; group 1 has 1 + 2 = 3, the invalidated result included. The knockout row counts
  // for neither group.
  EXPECT_EQ(state.result_versions, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(state.groups[1].completed, 1u);
  EXPECT_EQ(state.order_revisions, (std::vector<std::uint32_t>{0, 0}));
}

TEST_F(CompetitionView, GroupKeysCountForTheirGroupOnlyWhenWrittenPlainly) {
  // Keys the program never writes still count in match_version; a group's
  // counter takes only keys that begin "group:" + the number + ":".
  insert_result_row(12, "group:01:0:0", 5, "null");
  insert_result_row(12, "group:+1:0:0", 7, "null");
  // Begins like group 1 but goes on with a digit: the colon after the number keeps group 10 out of
  // the counter of group 1.
  insert_result_row(12, "group:10:0:0", 11, "null");
  const auto state = c_.state(12);
  EXPECT_EQ(state.match_version, 23u);
  EXPECT_EQ(state.result_versions, (std::vector<std::uint64_t>{0, 0}));
}

TEST_F(CompetitionView, ANullOrderCountsItsRevisionButOrdersNothing) {
  exec("INSERT INTO group_orders (draw_id, group_number, revision, payload) VALUES ('" +
       draw_uuid(12, 1).to_string() + "', 1, 3, 'null')");
  const auto data = load(12);
  EXPECT_TRUE(data.group_orders.empty());
  // The revision is kept apart from the order, so a later save can still be checked against 3
  // although there is no order to show.
  EXPECT_EQ(data.group_order_revisions.at(1), 3u);
  const auto state = c_.state(12);
  EXPECT_EQ(state.order_revisions, (std::vector<std::uint32_t>{0, 3}));
  EXPECT_FALSE(state.groups[1].manual);
}

// Whatever row ids the rows of a key hold: after the largest row id there is,
// SQLite gives new rows random, lower ones.
TEST_F(CompetitionView, TheLatestRowOfAKeyIsTheOneOfItsHighestRevision) {
  const auto rules = knockout_rules();
  const auto win =
      to_json(straight_win(entry_uuid(11, 1), entry_uuid(11, 2), entry_uuid(11, 1), rules));
  const struct {
    const char* rows;
    std::string key;
    std::vector<std::pair<std::uint32_t, std::string>> written;  // in this order
    std::optional<std::uint32_t> at_largest_id;                  // the revision moved there
    std::uint32_t latest;
    bool result;
  } cases[] = {
      {"written out of revision order", "ko:0:0", {{5, win}, {2, "null"}}, std::nullopt, 5, true},
      {"the first at the largest row id", "ko:0:1", {{1, win}, {2, "null"}}, 1, 2, false},
  };
  // Each case has a key of its own, because the rows of the case before stay in the table. In the
  // first, revision 2 is inserted last but revision 5, a win, must be chosen. In the second,
  // revision 1 has the highest row id, and choosing by row id would bring back a win that revision
  // 2 has invalidated.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    for (const auto& [revision, payload] : c.written) {
      insert_result_row(11, c.key, revision, payload);
    }
    if (c.at_largest_id) {
      // Moved once both rows are in, so the second insert still gets an ordinary row id.
      // 9223372036854775807 is 2^63 - 1, the largest SQLite allows.
      exec("UPDATE match_results SET id=9223372036854775807 WHERE match_key='" + c.key +
           "' AND revision=" + std::to_string(*c.at_largest_id));
    }
    const auto data = load(11);
    EXPECT_EQ(data.results.at(c.key).revision, c.latest);
    EXPECT_EQ(data.results.at(c.key).result.has_value(), c.result);
  }
}

TEST_F(CompetitionView, AResultForSwappedSidesIsNotAttachedAndCountsAsCutOff) {
  const auto rules = knockout_rules();
  const auto swapped = straight_win(entry_uuid(11, 2), entry_uuid(11, 1), entry_uuid(11, 2), rules);
  insert_result_row(11, "ko:0:0", 1, to_json(swapped));
  const auto data = load(11);
  const auto state = derive_competition_view(data);
  EXPECT_FALSE(state.matches[0].result);
  EXPECT_EQ(state.matches[0].revision, 1u);
  EXPECT_EQ(stale_knockout_results(data),
            (std::vector<StoredResult>{StoredResult{"ko:0:0", 1, swapped}}));
}

TEST_F(CompetitionView, ChangedGroupResultsCutOffTheKnockoutResultsThatNoLongerFit) {
  c_.play_groups(12);
  c_.play_knockout(12);
  auto data = load(12);
  EXPECT_TRUE(stale_knockout_results(data).empty());
  // Entry 3 now beats entry 2 and takes second place in group 0: the second
  // semifinal gets another side, and the final loses its finalist.
  auto& stored = data.results.at("group:0:0:1");
  // Makes sure of the sides before the score is turned: entry 2 is first, so sets of 0 to 11 go to
  // the other side, entry 3. The change is made in the loaded copy; the database keeps the old
  // result.
  ASSERT_EQ(stored.result->first, entry_uuid(12, 2));
  stored.result->winner = entry_uuid(12, 3);
  stored.result->sets = {{0, 11}, {0, 11}, {0, 11}};
  auto cut = stale_knockout_results(data);
  std::sort(cut.begin(), cut.end(),
            [](const StoredResult& a, const StoredResult& b) { return a.key < b.key; });
  // Two of the three knockout results: the first semifinal keeps its sides, so ko:0:0 is not among
  // them.
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].key, "ko:0:1");
  EXPECT_EQ(cut[1].key, "ko:1:0");
  EXPECT_EQ(cut[1].revision, 1u);
}

TEST_F(CompetitionView, PagesOfGroupsAndOfTheKnockout) {
  const auto data = load(12);
  const auto round = matches_of_page(data, 0, 0, false);
  ASSERT_EQ(round.size(), 2u);
  EXPECT_EQ(round[0].key, "group:0:0:0");
  EXPECT_EQ(round[0].first, entry_uuid(12, 1));
  EXPECT_EQ(round[0].second, entry_uuid(12, 4));
  EXPECT_TRUE(matches_of_page(data, 2, 0, false).empty()) << "no group 2";
  EXPECT_TRUE(matches_of_page(data, 0, 3, false).empty()) << "four entries play three rounds";
  const auto knockout = matches_of_page(data, 7, 0, true);  // the group is not looked at
  ASSERT_EQ(knockout.size(), 2u);
  EXPECT_EQ(knockout[1].key, "ko:0:1");
  // Category 11 has no group 5 and the knockout is not asked for, but the round still counts:
  // round 1 of four entries is the final, one match.
  EXPECT_EQ(matches_of_page(load(11), 5, 1, false).size(), 1u)
      << "a knockout draw pages its bracket";
  EXPECT_TRUE(matches_of_page(CompetitionData{}, 0, 0, true).empty());
}

// Payload texts already read are not read again, but only byte-identical
// texts share a record: a row that now holds other bytes is read anew, and a
// damaged one fails on every read.
TEST_F(CompetitionView, EveryLoadSeesTheBytesStoredNow) {
  c_.play(11, "ko:0:0", true);
  ASSERT_EQ(load(11).results.at("ko:0:0").result->winner, entry_uuid(11, 1));
  const auto other =
      straight_win(entry_uuid(11, 1), entry_uuid(11, 2), entry_uuid(11, 2), knockout_rules());
  // Rewrites the payload and leaves the revision alone, so a record remembered by key and revision
  // would give the old winner here. The table holds just the one result played above, so no WHERE
  // is needed.
  exec("UPDATE match_results SET payload='" + to_json(other) + "'");
  EXPECT_EQ(load(11).results.at("ko:0:0").result, other);
  exec("UPDATE match_results SET payload=substr(payload, 2)");
  // The second read shows that the failed one left nothing behind that would answer in its place.
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(load_competition_data(db(), payloads(), tournament_uuid(), category_uuid(11)),
              std::unexpected(ErrorCode::storage));
  }
}

TEST_F(CompetitionView, DamagedStoredFactsAnswerStorage) {
  const std::string draw = draw_uuid(12, 1).to_string();
  // Each statement spoils one kind of stored fact. 4294967296 is 2^32, one more than a 32-bit
  // revision can hold, and -1 is below its range; the bytes c0 af are not valid UTF-8.
  const struct {
    const char* what;
    std::string damage;
  } cases[] = {
      {"draw payload",
       "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) VALUES "
       "('" +
           draw_uuid(12, 2).to_string() + "', '" + category_uuid(12).to_string() +
           "', 2, '', '{\"id\":')"},
      {"draw text not UTF-8",
       "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) SELECT '" +
           draw_uuid(12, 2).to_string() +
           "', category_id, 2, '', replace(payload, '\"name\":\"', '\"name\":\"' || "
           "CAST(x'c0af' AS TEXT)) FROM category_draws WHERE id='" +
           draw + "'"},
      {"rules payload", "UPDATE category_configurations SET payload='[]'"},
      {"rules revision", "UPDATE category_configurations SET revision=4294967296"},
      {"result payload",
       "INSERT INTO match_results (draw_id, match_key, revision, payload) VALUES ('" + draw +
           "', 'group:0:0:0', 1, 'nul')"},
      {"result revision",
       "INSERT INTO match_results (draw_id, match_key, revision, payload) VALUES ('" + draw +
           "', 'group:0:0:0', -1, 'null')"},
      {"order payload", "INSERT INTO group_orders VALUES ('" + draw + "', 0, 1, '[1]')"},
      {"negative group", "INSERT INTO group_orders VALUES ('" + draw + "', -1, 1, 'null')"},
      {"filler payload", "INSERT INTO knockout_fillers VALUES ('" + draw + "', 1, '{\"x\":1}')"},
      {"filler revision", "INSERT INTO knockout_fillers VALUES ('" + draw + "', 4294967296, '{}')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("SAVEPOINT damage");
    exec(c.damage);
    EXPECT_EQ(load_competition_data(db(), payloads(), tournament_uuid(), category_uuid(12)),
              std::unexpected(ErrorCode::storage));
    // ROLLBACK TO undoes the damage but leaves the savepoint open; RELEASE closes it before the
    // next case opens one of the same name.
    exec("ROLLBACK TO damage; RELEASE damage");
  }
  EXPECT_TRUE(
      load_competition_data(db(), payloads(), tournament_uuid(), category_uuid(12)).has_value());
}

}  // namespace
}  // namespace spinrok
