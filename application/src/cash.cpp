#include "spinrok/application/cash.hpp"

#include "spinrok/application/limits.hpp"
#include "spinrok/common/unicode.hpp"

namespace spinrok::application {

std::expected<void, ErrorCode> record_cash(Store& store, const Uuid& tournament_id, CashRecord record) {
  record.note = std::string(trim_white_space(record.note));
  if (!cash_amount_in_range(record.amount_minor)) return std::unexpected(ErrorCode::invalid_cash);
  // A note may run over several lines, but holds no other control character.
  if (!is_plain_text(record.note, TextKind::lines) || count_scalar_values(record.note) > max_cash_note_length)
    return std::unexpected(ErrorCode::invalid_cash);
  return store.record_cash(tournament_id, record);
}

}  // namespace spinrok::application
