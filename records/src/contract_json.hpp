#pragma once
// The TypeScript type of every JSON form, for the front end's generated
// contract: built from the same schemas and enumeration texts as the codecs,
// so that a renamed key or a new enumeration value reaches the front end's
// type check instead of its users.

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "answers_json.hpp"
#include "competition_json.hpp"
#include "conventions_json.hpp"
#include "matches_json.hpp"
#include "players_entries_json.hpp"
#include "requests_json.hpp"
#include "rules_draws_json.hpp"
#include "scheduling_json.hpp"
#include "standings_json.hpp"

namespace spinrok::json {

// The declarations a contract needs, by name: each record and enumeration
// once, however many commands use it.
class ContractTypes {
 public:
  // The name, after declaring it with `make()` the first time it is named.
  template <class Make>
  std::string declare(std::string_view name, Make&& make) {
    std::string key(name);
    if (!declarations_.contains(key)) {
      declarations_[key];  // named before it is made: a record may name itself
      declarations_[key] = make();
    }
    return key;
  }

  const std::map<std::string, std::string>& declarations() const { return declarations_; }

 private:
  std::map<std::string, std::string> declarations_;
};

template <class T>
struct TsType;

// Text joined from pieces (g++ 12 warns falsely on a literal + std::string).
template <class... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string out;
  (out.append(pieces), ...);
  return out;
}

template <class T>
std::string ts_type(ContractTypes& types) {
  return TsType<T>::of(types);
}

// A union inside an array needs parentheses: `(Uuid | null)[]`.
inline std::string ts_element(const std::string& type) {
  const bool bare_union = type.find(" | ") != std::string::npos && !type.ends_with("[]");
  return bare_union ? cat("(", type, ")[]") : cat(type, "[]");
}

template <>
struct TsType<bool> {
  static std::string of(ContractTypes&) { return "boolean"; }
};

template <JsonInteger Int>
struct TsType<Int> {
  static std::string of(ContractTypes&) { return "number"; }
};

template <>
struct TsType<std::string> {
  static std::string of(ContractTypes&) { return "string"; }
};

template <>
struct TsType<std::string_view> {
  static std::string of(ContractTypes&) { return "string"; }
};

template <>
struct TsType<Uuid> {
  static std::string of(ContractTypes& types) {
    return types.declare("Uuid", [] { return std::string("export type Uuid = string;"); });
  }
};

template <class T>
struct TsType<std::optional<T>> {
  static std::string of(ContractTypes& types) { return cat(ts_type<T>(types), " | null"); }
};

template <class T>
struct TsType<std::vector<T>> {
  static std::string of(ContractTypes& types) { return ts_element(ts_type<T>(types)); }
};

template <TextEnum E>
struct TsType<E> {
  static std::string of(ContractTypes& types) {
    return types.declare(EnumTexts<E>::name, [] {
      std::string text = cat("export type ", EnumTexts<E>::name, " =");
      for (std::size_t i = 0; i < EnumTexts<E>::texts.size(); ++i) {
        text += cat(i == 0 ? " '" : " | '", EnumTexts<E>::texts[i], "'");
      }
      return cat(text, ";");
    });
  }
};

// "struct CategoryRules" names the record CategoryRules.
template <Record R>
std::string record_name() {
  std::string_view name = Schema<R>::name;
  if (name.starts_with("struct ")) name.remove_prefix(7);
  return std::string(name);
}

// The record's fields as TypeScript members, one a line.
template <Record R>
std::string ts_members(ContractTypes& types) {
  std::string text;
  std::apply(
      [&](const auto&... f) {
        ((text +=
          cat("  ", f.key, ": ", ts_type<typename std::remove_cvref_t<decltype(f)>::Member>(types), ";\n")),
         ...);
      },
      Schema<R>::fields);
  return text;
}

template <Record R>
struct TsType<R> {
  static std::string of(ContractTypes& types) {
    return types.declare(record_name<R>(), [&] {
      return cat("export interface ", record_name<R>(), " {\n", ts_members<R>(types), "}");
    });
  }
};

// The records whose JSON form is their own codec's, not their schema's.

template <>
struct TsType<Player> {  // one flat object: the player's keys, then the profile's
  static std::string of(ContractTypes& types) {
    return types.declare("Player", [&] {
      return cat("export interface Player extends ", ts_type<PlayerProfile>(types), " {\n",
                 ts_members<Player>(types), "}");
    });
  }
};

template <>
struct TsType<FillerChoice> {  // a bye carries no entry id
  static std::string of(ContractTypes& types) {
    return types.declare("FillerChoice", [&] {
      return cat("export type FillerChoice = { kind: 'bye' } | { kind: 'entry'; entry_id: ",
                 ts_type<Uuid>(types), " };");
    });
  }
};

template <>
struct TsType<FillersMap> {  // bracket slot index, as the member's key -> choice
  static std::string of(ContractTypes& types) {
    return types.declare("FillersMap", [&] {
      return cat("export type FillersMap = Record<string, ", ts_type<FillerChoice>(types), ">;");
    });
  }
};

template <>
struct TsType<MatchTables> {  // match key -> table number
  static std::string of(ContractTypes& types) {
    return types.declare("MatchTables",
                         [] { return std::string("export type MatchTables = Record<string, number>;"); });
  }
};

template <>
struct TsType<ScheduleAction> {  // `kind` names the change, the other keys are its own
  static std::string of(ContractTypes& types) {
    return types.declare("ScheduleAction", [&] {
      std::string text = "export type ScheduleAction =";
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((text +=
          cat("\n  | { kind: '", Codec<ScheduleAction>::kinds[I], "'",
              variant_members<std::variant_alternative_t<I, decltype(ScheduleAction::change)>>(types), " }")),
         ...);
      }(std::make_index_sequence<std::variant_size_v<decltype(ScheduleAction::change)>>{});
      return cat(text, ";");
    });
  }

  template <Record R>
  static std::string variant_members(ContractTypes& types) {
    std::string text;
    std::apply(
        [&](const auto&... f) {
          ((text +=
            cat("; ", f.key, ": ", ts_type<typename std::remove_cvref_t<decltype(f)>::Member>(types))),
           ...);
        },
        Schema<R>::fields);
    return text;
  }
};

}  // namespace spinrok::json
