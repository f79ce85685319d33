// Readers for the answer records that the program only ever writes. The
// library compiles no reader for them, but the round trip reads them back:
// they are compiled here, once, so that the round trip itself needs only the
// public header and reads every other record through the library's own code.

#include "answers_json.hpp"
#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_READER(CategorySummary);
SPINROK_JSON_READER(TournamentSummary);
SPINROK_JSON_READER(CategoryConfiguration);
SPINROK_JSON_READER(CategoryEditorState);
SPINROK_JSON_READER(CashAllocation);
SPINROK_JSON_READER(CashLedger);
SPINROK_JSON_READER(BackupFile);
SPINROK_JSON_READER(MatchPage);
SPINROK_JSON_READER(CategoryReport);

}  // namespace spinrok
