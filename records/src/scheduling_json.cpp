/*
 * Compiles the JSON code of the scheduling records; MatchTables gets a writer alone, since its
 * codec has no read.
 */
#include "scheduling_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(ReadyMatch);
SPINROK_JSON_CODEC(TableAssignment);
SPINROK_JSON_CODEC(ScheduleState);
SPINROK_JSON_CODEC(ScheduleAction);
SPINROK_JSON_CODEC(ScheduleRequest);
SPINROK_JSON_WRITER(MatchTables);

}  // namespace spinrok
