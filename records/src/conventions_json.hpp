/*
 * Ties each enumeration to its JSON texts through their position in an array, and to a name for
 * the TypeScript contract. The enum codec writes the text at the value's index and reads by
 * searching for an equal text and casting its index back, so the array order has to follow the
 * enumerators' values. The first text stands for value 0, which a field with a default takes when
 * its key is absent.
 */
#pragma once
// The texts of the competition rules' enumerations, in value order.

#include "json_codec.hpp"
#include "spinrok/domain/cash.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok::json {

template <>
struct EnumTexts<ThirdPlaceRule> {
  // The contract keeps the first declaration made under a name, so two enumerations must not share
  // one.
  static constexpr std::string_view name = "ThirdPlaceRule";
  // Value 1 is written as "bronze_match", and reading that text finds index 1 again; swapping two
  // texts would change the meaning of JSON already written.
  static constexpr std::array<std::string_view, 3> texts = {"shared", "bronze_match",
                                                            "champion_semifinalist"};
};
template <>
struct EnumTexts<KnockoutFilling> {
  static constexpr std::string_view name = "KnockoutFilling";
  static constexpr std::array<std::string_view, 3> texts = {"bye", "lucky_loser", "lucky_loser_manual"};
};
template <>
struct EnumTexts<RankingCriterion> {
  static constexpr std::string_view name = "RankingCriterion";
  static constexpr std::array<std::string_view, 3> texts = {"head_to_head", "set_ratio", "point_ratio"};
};
template <>
struct EnumTexts<CompetitionFormat> {
  static constexpr std::string_view name = "CompetitionFormat";
  static constexpr std::array<std::string_view, 2> texts = {"knockout", "groups_knockout"};
};
template <>
struct EnumTexts<Discipline> {
  static constexpr std::string_view name = "Discipline";
  static constexpr std::array<std::string_view, 2> texts = {"singles", "doubles"};
};
template <>
struct EnumTexts<DrawMode> {
  static constexpr std::string_view name = "DrawMode";
  static constexpr std::array<std::string_view, 2> texts = {"automatic", "manual"};
};
template <>
struct EnumTexts<MatchOutcome> {
  static constexpr std::string_view name = "MatchOutcome";
  static constexpr std::array<std::string_view, 3> texts = {"played", "retired", "walkover"};
};
template <>
struct EnumTexts<EntryStatus> {
  static constexpr std::string_view name = "EntryStatus";
  static constexpr std::array<std::string_view, 2> texts = {"registered", "withdrawn"};
};
template <>
struct EnumTexts<CashKind> {
  static constexpr std::string_view name = "CashKind";
  // Writing indexes this array without a bounds check, so a fifth enumerator needs a fifth text.
  static constexpr std::array<std::string_view, 4> texts = {"charge", "discount", "payment", "refund"};
};

template <>
struct EnumTexts<PlacementStage> {
  static constexpr std::string_view name = "PlacementStage";
  static constexpr std::array<std::string_view, 4> texts = {"winner", "finalist", "knockout", "groups"};
};
// The variant of a FillerChoice.
template <>
struct EnumTexts<FillerKind> {
  static constexpr std::string_view name = "FillerKind";
  // The TypeScript type of FillerChoice spells out both texts itself, so a change here must be
  // made there too.
  static constexpr std::array<std::string_view, 2> texts = {"bye", "entry"};
};

}  // namespace spinrok::json
