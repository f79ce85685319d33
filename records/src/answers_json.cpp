/*
 * Instantiates the JSON templates for the answer records and their lists; a type that no such list
 * names fails to link.
 */
#include "answers_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_WRITER(CategorySummary);
SPINROK_JSON_WRITER(TournamentSummary);
SPINROK_JSON_WRITER(std::vector<TournamentSummary>);
SPINROK_JSON_WRITER(CategoryConfiguration);
SPINROK_JSON_WRITER(CategoryEditorState);
// The front end also sends cash records, so this type must be readable too.
SPINROK_JSON_CODEC(CashRecord);
SPINROK_JSON_WRITER(std::vector<CashRecord>);
SPINROK_JSON_WRITER(CashAllocation);
SPINROK_JSON_WRITER(CashLedger);
SPINROK_JSON_WRITER(BackupFile);
SPINROK_JSON_WRITER(std::vector<BackupFile>);
SPINROK_JSON_WRITER(MatchPage);
SPINROK_JSON_WRITER(CategoryReport);

}  // namespace spinrok
