#pragma once
// The shared `Database` state and the steps that every data command's body
// shares: the lock, and the identifiers that arrive as plain text.

#include <chrono>
#include <expected>
#include <functional>
#include <string_view>

#include "spinrok/commands/guarded.hpp"
#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {

// What the data commands work on: the one open store, and the sources of new
// identifiers and of the time, given by the shell so that tests can fix them.
// The clock dates backups and gives the current year of the birth-year check.
struct OpenDatabase {
  Store store;
  UuidSource new_id;
  SystemClock now;
};

// The UTC calendar year of a moment.
int utc_year(std::chrono::system_clock::time_point moment);

// The one open database. A data command holds the lock for its whole call,
// from before its first identifier parse under the lock to after its storage
// call; once a call has ended abnormally, every data command answers
// `storage`.
using Database = Guarded<OpenDatabase>;

// An identifier that a command receives as text: any of the four UUID text
// forms, else `not_found`, as if no record had that identifier.
std::expected<Uuid, ErrorCode> parse_text_id(std::string_view text);

}  // namespace spinrok
