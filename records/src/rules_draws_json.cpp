#include "rules_draws_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(CategoryRules);
SPINROK_JSON_CODEC(DrawSettings);
SPINROK_JSON_CODEC(CategoryDraw);
// A category's latest draw, or null when it has none.
SPINROK_JSON_CODEC(std::optional<CategoryDraw>);

}  // namespace spinrok
