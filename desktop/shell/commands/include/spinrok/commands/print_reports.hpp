#pragma once
// The report pages waiting for their print windows, by print token.

#include <cstddef>
#include <string>
#include <unordered_map>

#include "spinrok/commands/guarded.hpp"

namespace spinrok {

inline constexpr std::size_t max_pending_print_reports = 8;

using PrintReportMap = std::unordered_map<std::string, std::string>;  // token -> page
using PrintReports = Guarded<PrintReportMap>;

}  // namespace spinrok
