/*
 * Instantiates both directions for the competition records, because storage writes them and reads
 * them back.
 */
#include "competition_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(CompetitionState);
SPINROK_JSON_CODEC(CompletionState);
SPINROK_JSON_CODEC(CategoryResults);
SPINROK_JSON_CODEC(TournamentProgress);

}  // namespace spinrok
