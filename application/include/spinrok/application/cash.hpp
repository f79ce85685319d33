#pragma once
// Recording one cash record of an entry.

#include <cstddef>
#include <expected>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok::application {

inline constexpr std::size_t max_cash_note_length = 500;  // Unicode scalar values, once trimmed

// Stores the record with its note trimmed. invalid_cash, storing nothing, for
// an amount outside 1..1,000,000,000, a longer note or one with a control
// character other than a line break or a tab; whether the kind fits the
// entry's totals is storage's to judge.
std::expected<void, ErrorCode> record_cash(Store& store, const Uuid& tournament_id, CashRecord record);

}  // namespace spinrok::application
