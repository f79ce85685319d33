#pragma once
// Why a file or folder operation failed, for the maintainer's log line beside
// a `storage` answer: what was being done and the system's reason ("No space
// left on device", "Permission denied"). Neither holds a path or anything the
// organiser typed. The front end only ever sees the code.
//
// Like errno, the note is the thread's own: the latest failure replaces it,
// and taking it forgets it, so that a later answer never reports an older
// failure.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

struct FileFailure {
  std::string operation;  // what could not be done: "write a transient file"
  std::string reason;     // the system's message for its error
  friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

void note_file_failure(std::string_view operation, std::string_view reason);
void note_file_failure(std::string_view operation, const std::error_code& error);

// Notes the failure of the latest system call (errno) and answers storage.
std::unexpected<ErrorCode> system_call_failure(std::string_view operation);
// Notes `error` and answers storage.
std::unexpected<ErrorCode> file_failure(std::string_view operation, const std::error_code& error);

std::optional<FileFailure> take_file_failure();

// Tests only: while set, the file helpers of this thread ask it before each
// "open" and "write" of a transient file; an errno it answers (0: none) fails
// the call with that error, as a full disk or a folder without the right to
// write would.
using SystemCallFault = std::function<int(std::string_view call)>;
void set_system_call_fault(SystemCallFault fault);
int injected_system_call_fault(std::string_view call);

}  // namespace spinrok
