#include "spinrok/commands/backup_commands.hpp"

#include "spinrok/common/base64.hpp"

namespace spinrok {

std::expected<std::vector<std::uint8_t>, ErrorCode> decode_backup_text(std::string_view encoded) {
  if (encoded.size() > max_backup_text_bytes) return std::unexpected(ErrorCode::invalid_backup);
  auto bytes = base64_decode(encoded);
  if (!bytes) return std::unexpected(ErrorCode::invalid_backup);
  return std::move(*bytes);
}

}  // namespace spinrok
