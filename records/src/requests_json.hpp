/*
 * Maps the request records to JSON by pairing a key with a member pointer for the fields of a
 * struct. The order of a fields tuple is part of the format: a record may also be read from an
 * array, where values are matched by position, and missing keys are reported in tuple order. The
 * name is the wording that reader messages use for the type. A field without an Absent argument
 * must be present, while Absent::null lets an object leave the key out.
 */
#pragma once
// The write requests of the competition and the cash desk.

#include "matches_json.hpp"
#include "spinrok/records/requests.hpp"

namespace spinrok::json {

// Nine required fields: an array of eight fails with invalid length 8, and invalidate_downstream
// must be sent even when it is false.
template <>
struct Schema<SaveMatchRequest> {
  static constexpr std::string_view name = "struct SaveMatchRequest";
  static constexpr auto fields = std::tuple{
      field("request_id", &SaveMatchRequest::request_id),
      field("tournament_id", &SaveMatchRequest::tournament_id),
      field("category_id", &SaveMatchRequest::category_id),
      field("draw_id", &SaveMatchRequest::draw_id),
      field("rules_revision", &SaveMatchRequest::rules_revision),
      field("key", &SaveMatchRequest::key),
      field("expected_revision", &SaveMatchRequest::expected_revision),
      field("result", &SaveMatchRequest::result),
      field("invalidate_downstream", &SaveMatchRequest::invalidate_downstream),
  };
};

// An object without order reads it as null, but an array must still hold a value in that place:
// seven elements fail with invalid length 7.
template <>
struct Schema<GroupOrderRequest> {
  static constexpr std::string_view name = "struct GroupOrderRequest";
  static constexpr auto fields = std::tuple{
      field("request_id", &GroupOrderRequest::request_id),
      field("tournament_id", &GroupOrderRequest::tournament_id),
      field("category_id", &GroupOrderRequest::category_id),
      field("draw_id", &GroupOrderRequest::draw_id),
      field("group", &GroupOrderRequest::group),
      field("expected_revision", &GroupOrderRequest::expected_revision),
      field("expected_result_version", &GroupOrderRequest::expected_result_version),
      field("order", &GroupOrderRequest::order, Absent::null),
      field("invalidate_downstream", &GroupOrderRequest::invalidate_downstream),
  };
};

// Here rules_revision follows the expected values, while in SaveMatchRequest it precedes them, so
// the two array forms are not interchangeable.
template <>
struct Schema<SaveFillersRequest> {
  static constexpr std::string_view name = "struct SaveFillersRequest";
  static constexpr auto fields = std::tuple{
      field("request_id", &SaveFillersRequest::request_id),
      field("tournament_id", &SaveFillersRequest::tournament_id),
      field("category_id", &SaveFillersRequest::category_id),
      field("draw_id", &SaveFillersRequest::draw_id),
      field("expected_revision", &SaveFillersRequest::expected_revision),
      field("expected_match_version", &SaveFillersRequest::expected_match_version),
      field("rules_revision", &SaveFillersRequest::rules_revision),
      field("order_revisions", &SaveFillersRequest::order_revisions),
      field("result_versions", &SaveFillersRequest::result_versions),
      field("fillers", &SaveFillersRequest::fillers),
      field("invalidate_downstream", &SaveFillersRequest::invalidate_downstream),
  };
};

// Leaving out category_id reads as null in an object; the array form has to write that null as its
// third element.
template <>
struct Schema<CompletionRequest> {
  static constexpr std::string_view name = "struct CompletionRequest";
  static constexpr auto fields = std::tuple{
      field("request_id", &CompletionRequest::request_id),
      field("tournament_id", &CompletionRequest::tournament_id),
      field("category_id", &CompletionRequest::category_id, Absent::null),
      field("expected_revision", &CompletionRequest::expected_revision),
      field("expected_version", &CompletionRequest::expected_version),
      field("complete", &CompletionRequest::complete),
  };
};

// The amount is a signed 64-bit integer: -9223372036854775808 reads, 9223372036854775808 is
// refused as an invalid value.
template <>
struct Schema<ExpectedCashAmount> {
  static constexpr std::string_view name = "struct ExpectedCashAmount";
  static constexpr auto fields = std::tuple{
      field("entry_id", &ExpectedCashAmount::entry_id),
      field("amount_minor", &ExpectedCashAmount::amount_minor),
  };
};

}  // namespace spinrok::json
