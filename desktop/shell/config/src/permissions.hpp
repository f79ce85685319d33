#pragma once

#include <span>

#include "spinrok/config/app_config.hpp"

namespace spinrok {

// The 98 rows, sorted by operation.
std::span<const PermissionRow> permission_table();

}  // namespace spinrok
