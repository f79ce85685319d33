/*
 * Keeps the details of the latest file failure beside the plain ErrorCode::storage that callers
 * get. The note and the injected fault are both thread-local, so a thread sees its own. A newer
 * note replaces an untaken one, and taking it empties the slot.
 */
#include "spinrok/storage/file_failure.hpp"

#include <cerrno>
#include <utility>

namespace spinrok {

namespace {

thread_local std::optional<FileFailure> last_failure;
thread_local SystemCallFault system_call_fault;

}  // namespace

void note_file_failure(std::string_view operation, std::string_view reason) {
  last_failure = FileFailure{std::string(operation), std::string(reason)};
}

void note_file_failure(std::string_view operation, const std::error_code& error) {
  note_file_failure(operation, error.message());
}

std::unexpected<ErrorCode> system_call_failure(std::string_view operation) {
  // errno must still be that of the failed call, so nothing that may change it can come in
  // between.
  return file_failure(operation, std::error_code(errno, std::generic_category()));
}

std::unexpected<ErrorCode> file_failure(std::string_view operation, const std::error_code& error) {
  note_file_failure(operation, error);
  return std::unexpected(ErrorCode::storage);
}

std::optional<FileFailure> take_file_failure() { return std::exchange(last_failure, std::nullopt); }

void set_system_call_fault(SystemCallFault fault) { system_call_fault = std::move(fault); }

int injected_system_call_fault(std::string_view call) {
  // 0 means that no fault is injected, so the real call goes ahead.
  return system_call_fault ? system_call_fault(call) : 0;
}

}  // namespace spinrok
