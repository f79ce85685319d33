/*
 * Compiles the JSON readers and writers of the standing, qualification and placement records.
 */
#include "standings_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(StandingRow);
SPINROK_JSON_CODEC(GroupStanding);
SPINROK_JSON_CODEC(QualificationSlot);
SPINROK_JSON_CODEC(LuckyLoserCandidate);
SPINROK_JSON_CODEC(FinalPlacement);

}  // namespace spinrok
