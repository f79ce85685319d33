// Draws: immutable revisions, replay by draw id, and the checks against the
// category's rules and registered entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "competition_builders.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with the knockout category 11 (entries 1..4) and the groups
// category 12 without any stored configuration (entries 1..6).
class Draws : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
    // No rules are saved for this category, so its draws are checked against the default group
    // settings until a test stores some.
    CategorySummary groups;
    groups.id = category_uuid(12);
    groups.name = "Groups";
    groups.format = CompetitionFormat::groups_knockout;
    ASSERT_TRUE(store().add_category(tournament_uuid(), groups).has_value());
    c_.add_entries(12, 1, 6);
  }
  // `expected` is the revision the caller takes to be current, 0 when the category has no draw
  // yet.
  std::expected<CategoryDraw, ErrorCode> save(const CategoryDraw& draw, std::uint32_t expected) {
    return store().save_category_draw(draw, expected);
  }
  // The answer to a save is the draw as sent with only its revision replaced; the by-value
  // parameter leaves the caller's draw untouched.
  CategoryDraw stored(CategoryDraw draw, std::uint32_t revision) {
    draw.revision = revision;
    return draw;
  }
  std::int64_t draw_rows() { return integer("SELECT count(*) FROM category_draws"); }
  // Built together with the fixture object, before SetUp runs, and first used there.
  Competition c_{store()};
};

TEST_F(Draws, TheFirstSaveIsRevisionOneWhileTheRequestKeepsWhatWasSent) {
  const auto draw = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  ASSERT_EQ(draw.revision, 0u);
  EXPECT_EQ(save(draw, 0), stored(draw, 1));
  EXPECT_EQ(store().get_category_draw(category_uuid(11)), stored(draw, 1));
  const std::string id = draw.id.to_string();
  // The request is kept as an array of the expected revision and the draw as sent, still with
  // revision 0. The payload checked next carries the assigned revision 1, so the two texts differ
  // and neither can replace the other.
  EXPECT_EQ(scalar("SELECT request_payload FROM category_draws WHERE id='" + id + "'"),
            "[0," + to_json(draw) + "]");
  EXPECT_EQ(scalar("SELECT payload FROM category_draws WHERE id='" + id + "'"),
            to_json(stored(draw, 1)));
  EXPECT_EQ(scalar("SELECT revision FROM category_draws WHERE id='" + id + "'"), "1");
}

TEST_F(Draws, ARepeatedSaveIsAnsweredFromItsRowWhateverHappenedSince) {
  const auto first = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  ASSERT_TRUE(save(first, 0).has_value());
  const auto second = c_.knockout_draw(11, 2, {4, 3, 2, 1});
  ASSERT_EQ(save(second, 1), stored(second, 2));
  // The current revision is 2 by now, so a new save expecting 0 would be a conflict; only the
  // replay by id can answer revision 1.
  EXPECT_EQ(save(first, 0), stored(first, 1));
  exec("UPDATE categories SET completed_at='2025-01-01T00:00:00.000Z'");
  EXPECT_EQ(save(second, 1), stored(second, 2)) << "answered before the completion guard";
  EXPECT_EQ(draw_rows(), 2);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Draws, TheSameIdWithAnyOtherRequestIsAConflict) {
  auto draw = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  ASSERT_TRUE(save(draw, 0).has_value());
  // Revision 1 is current, so the expected revision alone would be accepted. The conflict comes
  // from the id, whose stored request begins with 0 and not 1.
  EXPECT_EQ(save(draw, 1), std::unexpected(ErrorCode::draw_conflict));
  auto sent_with_revision = draw;
  sent_with_revision.revision = 1;
  EXPECT_EQ(save(sent_with_revision, 0), std::unexpected(ErrorCode::draw_conflict))
      << "the revision field is part of the request";
  // Id and expected revision match the stored request again; only the first two entries of the
  // section have changed places.
  draw.sections = {section(11, {2, 1, 3, 4})};
  EXPECT_EQ(save(draw, 0), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(draw_rows(), 1);
}

TEST_F(Draws, TwoDrawsBasedOnTheSameRevisionOnlyTheFirstIsStored) {
  ASSERT_TRUE(save(c_.knockout_draw(11, 1, {1, 2, 3, 4}), 0).has_value());
  // Expecting 0 is behind the current revision 1, and expecting 2 below is ahead of it; both are
  // conflicts.
  EXPECT_EQ(save(c_.knockout_draw(11, 2, {1, 3, 2, 4}), 0),
            std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(save(c_.knockout_draw(11, 2, {1, 3, 2, 4}), 2),
            std::unexpected(ErrorCode::draw_conflict));
  // The id refused twice above is accepted now, because a refused save leaves no row to be
  // compared with.
  ASSERT_TRUE(save(c_.knockout_draw(11, 2, {1, 3, 2, 4}), 1).has_value());
  ASSERT_TRUE(save(c_.knockout_draw(11, 3, {4, 3, 2, 1}), 2).has_value());
  const auto latest = store().get_category_draw(category_uuid(11));
  // Two levels: the outer value says the read worked, the inner one that the category has a draw.
  ASSERT_TRUE(latest.has_value() && latest->has_value());
  EXPECT_EQ((*latest)->revision, 3u);
  EXPECT_EQ((*latest)->id, draw_uuid(11, 3));
  EXPECT_EQ(store().get_category_draw(category_uuid(12)), std::nullopt);
  // An unknown category reads like one without a draw, not as not_found.
  EXPECT_EQ(store().get_category_draw(category_uuid(99)), std::nullopt);
}

TEST_F(Draws, AGroupsDrawMustHaveTheConfiguredGroupLayout) {
  // Three groups, while the category still has its default of two, so the first save is refused.
  // Once the rules say three, the same draw passes unchanged.
  const auto draw =
      c_.groups_draw(12, 1, {section(12, {1, 2}), section(12, {3, 4}), section(12, {5, 6})}, 2);
  EXPECT_EQ(save(draw, 0), std::unexpected(ErrorCode::invalid_rules)) << "the defaults are 2 and 2";
  ASSERT_TRUE(store().save_category_rules(tournament_uuid(), category_uuid(12), groups_rules(3, 2),
                                          0, false));
  const auto saved = save(draw, 0);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->revision, 1u);

  auto knockout = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  // Settings that match no stored rules, to show that they do not matter for this format.
  knockout.settings = {7, 9};
  const auto knockout_saved = save(knockout, 0);
  ASSERT_TRUE(knockout_saved.has_value()) << "a knockout draw's settings are not compared";
  EXPECT_EQ(knockout_saved->revision, 1u);
}

TEST_F(Draws, TheParticipantsMustBeExactlyTheRegisteredEntries) {
  auto reordered = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  // Only the order of the participants changes, so the comparison with the registered entries must
  // ignore order.
  std::reverse(reordered.participants.begin(), reordered.participants.end());
  const auto saved = save(reordered, 0);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->revision, 1u);

  // Made while entry 4 is registered and saved only after the entries change. Both attempts expect
  // the current revision 1, so their refusal comes from the participants.
  const auto made = c_.knockout_draw(11, 2, {1, 2, 3, 4});
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 4), EntryStatus::withdrawn));
  EXPECT_EQ(save(made, 1), std::unexpected(ErrorCode::invalid_draw))
      << "withdrawn since it was made";
  // Entry 4 is restored first, so the second refusal is due to entry 5 alone, which the draw
  // lacks.
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 4), EntryStatus::registered));
  c_.add_entries(11, 5, 5);
  EXPECT_EQ(save(made, 1), std::unexpected(ErrorCode::invalid_draw))
      << "registered since it was made";
  EXPECT_EQ(draw_rows(), 1);
}

TEST_F(Draws, GuardsAndTheLastRevision) {
  auto elsewhere = c_.knockout_draw(11, 1, {1, 2, 3, 4});
  elsewhere.category_id = category_uuid(99);
  EXPECT_EQ(save(elsewhere, 0), std::unexpected(ErrorCode::not_found));

  exec("UPDATE tournaments SET completed_at='2025-01-01T00:00:00.000Z'");
  EXPECT_EQ(save(c_.knockout_draw(11, 1, {1, 2, 3, 4}), 0),
            std::unexpected(ErrorCode::competition_closed));
  // Reopened so that the refusals below come from the revisions and not from the completion guard.
  exec("UPDATE tournaments SET completed_at=NULL");

  // Written directly, since saves advance by one and would not get here in a test. The save below
  // expects exactly this revision and is still refused, as no 32-bit number follows it.
  exec(
      "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) VALUES ('" +
      draw_uuid(11, 9).to_string() + "', '" + category_uuid(11).to_string() +
      "', 4294967295, '', '{}')");
  EXPECT_EQ(save(c_.knockout_draw(11, 1, {1, 2, 3, 4}), 4294967295u),
            std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(store().get_category_draw(category_uuid(11)), std::unexpected(ErrorCode::storage))
      << "the stored payload is not a draw";
  // One above the 32-bit range and now the category's highest revision. The save must report
  // storage rather than narrow it to 0, which would match the expected 0 below.
  exec(
      "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) VALUES ('" +
      draw_uuid(11, 8).to_string() + "', '" + category_uuid(11).to_string() +
      "', 4294967296, '', '{}')");
  EXPECT_EQ(save(c_.knockout_draw(11, 1, {1, 2, 3, 4}), 0), std::unexpected(ErrorCode::storage))
      << "a current revision outside 32 bits";
}

}  // namespace
}  // namespace spinrok
