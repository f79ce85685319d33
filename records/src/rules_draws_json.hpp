/*
 * Gives category rules and draws their JSON keys, their element order in the array form and their
 * behaviour on missing keys. A CategoryDraw holds a DrawSettings, which is read through its own
 * schema and so may itself be an array such as [2,2]. Moving or inserting a field changes what the
 * elements of an array mean.
 */
#pragma once
// Category rules and draws.

#include "conventions_json.hpp"
#include "players_entries_json.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok::json {

// The five fields that may be missing come first and fall back to defaults in an array too, so
// ["shared",false] fails at group_count with invalid length 5.
template <>
struct Schema<CategoryRules> {
  static constexpr std::string_view name = "struct CategoryRules";
  static constexpr auto fields = std::tuple{
      field("third_place", &CategoryRules::third_place, Absent::default_value),
      field("age_enabled", &CategoryRules::age_enabled, Absent::default_value),
      field("knockout_filling", &CategoryRules::knockout_filling, Absent::default_value),
      field("age_min", &CategoryRules::age_min, Absent::default_value),
      field("age_max", &CategoryRules::age_max, Absent::default_value),
      field("group_count", &CategoryRules::group_count),
      field("qualifiers_per_group", &CategoryRules::qualifiers_per_group),
      field("best_of", &CategoryRules::best_of),
      field("points_to_win", &CategoryRules::points_to_win),
      field("win_by", &CategoryRules::win_by),
      field("ranking", &CategoryRules::ranking),
  };
};

// Both counts must be written as integers: 5.0 is refused as a floating point number.
template <>
struct Schema<DrawSettings> {
  static constexpr std::string_view name = "struct DrawSettings";
  static constexpr auto fields = std::tuple{
      field("group_count", &DrawSettings::group_count),
      field("qualifiers_per_group", &DrawSettings::qualifiers_per_group),
  };
};

// No field has a fallback: a ten-element array lacks sections and fails with invalid length 10.
template <>
struct Schema<CategoryDraw> {
  static constexpr std::string_view name = "struct CategoryDraw";
  static constexpr auto fields = std::tuple{
      field("id", &CategoryDraw::id),
      field("revision", &CategoryDraw::revision),
      field("category_id", &CategoryDraw::category_id),
      field("format", &CategoryDraw::format),
      field("mode", &CategoryDraw::mode),
      field("algorithm_version", &CategoryDraw::algorithm_version),
      field("random_seed", &CategoryDraw::random_seed),
      field("settings", &CategoryDraw::settings),
      field("participants", &CategoryDraw::participants),
      field("seeds", &CategoryDraw::seeds),
      field("sections", &CategoryDraw::sections),
  };
};

}  // namespace spinrok::json
