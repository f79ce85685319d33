#pragma once
// The backup commands: list, create, the automatic backup, export, import and
// restore. The file work is storage's; the bodies resolve the folders, check
// the imported text and hold the database lock where the live database is
// read or replaced.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

// The longest base64 text of an imported backup (360 MiB), checked before the
// text is decoded or any lock is taken.
inline constexpr std::size_t max_backup_text_bytes = 377'487'360;

// The bytes of an imported backup's text: canonical standard base64 of at most
// max_backup_text_bytes, else invalid_backup. The empty text gives no bytes;
// whether they make a database is for storage to judge.
std::expected<std::vector<std::uint8_t>, ErrorCode> decode_backup_text(std::string_view encoded);

}  // namespace spinrok
