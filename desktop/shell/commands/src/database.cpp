#include "spinrok/commands/database.hpp"

namespace spinrok {

std::expected<Uuid, ErrorCode> parse_text_id(std::string_view text) {
  if (auto id = Uuid::parse(text)) return *id;
  return std::unexpected(ErrorCode::not_found);
}

}  // namespace spinrok
