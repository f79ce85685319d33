#pragma once
// Reads that build a tournament's summary, for every operation that answers
// one or needs its parts.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

// The key under which category names are compared within one discipline: the
// full Unicode lower-case mapping, as the competition rules compare them.
std::string category_name_key(std::string_view name);

// The tournament's categories, archived ones included, in the order they were
// added; an unknown tournament has none.
std::expected<std::vector<CategorySummary>, ErrorCode> list_tournament_categories(
    Connection& db, const Uuid& tournament_id);

// Distinct players in registered entries of the tournament's categories that
// are not archived.
std::expected<std::uint64_t, ErrorCode> count_registered_players(Connection& db,
                                                                 const Uuid& tournament_id);

}  // namespace spinrok
