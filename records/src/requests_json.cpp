#include "requests_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(SaveMatchRequest);
SPINROK_JSON_CODEC(GroupOrderRequest);
SPINROK_JSON_CODEC(SaveFillersRequest);
SPINROK_JSON_CODEC(CompletionRequest);
SPINROK_JSON_CODEC(ExpectedCashAmount);
SPINROK_JSON_CODEC(std::vector<ExpectedCashAmount>);
// The stored manual order of a group: null, or the entry ids from first place down.
SPINROK_JSON_CODEC(std::optional<std::vector<Uuid>>);

}  // namespace spinrok
