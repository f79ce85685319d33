// The scalar kinds and enumerations that command arguments carry on their own.

#include "conventions_json.hpp"

#include "json_api.hpp"

namespace spinrok {

// Each line instantiates the public templates for exactly one type, so a type that arrives as a
// whole argument needs its own line even when its codec already serves inside a record or a list.
SPINROK_JSON_CODEC(Uuid);
SPINROK_JSON_CODEC(std::string);
SPINROK_JSON_CODEC(bool);
SPINROK_JSON_CODEC(std::uint32_t);
SPINROK_JSON_CODEC(std::uint64_t);
SPINROK_JSON_CODEC(std::int64_t);
SPINROK_JSON_CODEC(std::vector<Uuid>);
SPINROK_JSON_CODEC(std::vector<std::vector<Uuid>>);
SPINROK_JSON_CODEC(std::vector<std::string>);
// Null is accepted here as no text, where plain std::string refuses it.
SPINROK_JSON_CODEC(std::optional<std::string>);
SPINROK_JSON_CODEC(ThirdPlaceRule);
SPINROK_JSON_CODEC(KnockoutFilling);
SPINROK_JSON_CODEC(RankingCriterion);
SPINROK_JSON_CODEC(CompetitionFormat);
SPINROK_JSON_CODEC(Discipline);
SPINROK_JSON_CODEC(DrawMode);
SPINROK_JSON_CODEC(MatchOutcome);
SPINROK_JSON_CODEC(EntryStatus);
SPINROK_JSON_CODEC(PlacementStage);
SPINROK_JSON_CODEC(CashKind);

}  // namespace spinrok
