#pragma once
// The generic codec: one writer and one reader per C++ type, built from the
// scalar codecs below and from each record's schema (its name and its fields
// in table order). A record's codec is its schema and nothing else, except for
// the few records whose JSON form is their own (see the Codec specialisations
// next to those records).
//
// Readers return false after setting Reader::error to the message of the
// first failure; the read is then abandoned, so nothing partly read survives.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json_source.hpp"
#include "json_write.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok::json {

// ---------------------------------------------------------------------------
// Reader state and messages

template <class Source>
class Reader {
 public:
  using Value = typename Source::Value;

  explicit Reader(const Source& source) : source(source) {}

  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }

  // Every array or object a reader goes into is one level; pair with leave().
  // Values that are skipped are never entered, so they do not count.
  bool enter() {
    if (++depth_ > Source::max_depth) return fail("recursion limit exceeded");
    return true;
  }
  void leave() { --depth_; }

  const Source& source;
  std::string error;

 private:
  int depth_ = 0;
};

// The {unexpected} part of a message for a scalar found where another was due.
std::string describe_float(double value);
std::string describe_string(std::string_view text);
std::string describe_uuid_fault(std::string_view text);

template <class Source>
std::string describe(const Source& source, typename Source::Value v) {
  switch (source.kind(v)) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return source.boolean(v) ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer:
      return "integer `" + std::to_string(source.unsigned_value(v)) + "`";
    case Kind::negative_integer:
      return "integer `" + std::to_string(source.signed_value(v)) + "`";
    case Kind::floating:
      return describe_float(source.float_value(v));
    case Kind::string:
      return describe_string(source.string(v));
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
    case Kind::other:
      break;
  }
  return "byte array";
}

template <class Source>
bool invalid_type(Reader<Source>& r, typename Source::Value v, std::string_view expected) {
  return r.fail("invalid type: " + describe(r.source, v) + ", expected " + std::string(expected));
}

inline std::string invalid_length(std::size_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

inline std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

inline std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

// An array that holds more elements than its reader takes: a stored text
// fails as if the text went on after the value; an argument names its length.
template <class Source>
bool surplus_elements(Reader<Source>& r, typename Source::Value array) {
  if constexpr (Source::stored_text) {
    return r.fail("trailing characters");
  } else {
    return r.fail(invalid_length(r.source.element_count(array), "fewer elements in array"));
  }
}

// ---------------------------------------------------------------------------
// Codecs. Each specialisation provides
//   static void write(std::string& out, const T& value);
//   template <class S> static bool read(Reader<S>& r, typename S::Value v, T& out);

template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static void write(std::string& out, bool value) { write_bool(out, value); }
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, bool& out) {
    if (r.source.kind(v) != Kind::boolean) return invalid_type(r, v, "a boolean");
    out = r.source.boolean(v);
    return true;
  }
};

template <class Int>
constexpr std::string_view integer_name = "";
template <>
inline constexpr std::string_view integer_name<std::uint8_t> = "u8";
template <>
inline constexpr std::string_view integer_name<std::uint16_t> = "u16";
template <>
inline constexpr std::string_view integer_name<std::uint32_t> = "u32";
template <>
inline constexpr std::string_view integer_name<std::uint64_t> = "u64";
template <>
inline constexpr std::string_view integer_name<std::int64_t> = "i64";

template <class Int>
concept JsonInteger = !integer_name<Int>.empty();

template <JsonInteger Int>
struct Codec<Int> {
  static void write(std::string& out, Int value) { write_integer(out, value); }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, Int& out) {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    switch (r.source.kind(v)) {
      case Kind::unsigned_integer: {
        const std::uint64_t value = r.source.unsigned_value(v);
        if (value > max) return out_of_range(r, std::to_string(value));
        out = static_cast<Int>(value);
        return true;
      }
      case Kind::negative_integer: {
        const std::int64_t value = r.source.signed_value(v);
        if constexpr (std::is_unsigned_v<Int>) {
          return out_of_range(r, std::to_string(value));
        } else {
          out = static_cast<Int>(value);
          return true;
        }
      }
      default:
        return invalid_type(r, v, integer_name<Int>);
    }
  }

 private:
  template <class S>
  static bool out_of_range(Reader<S>& r, const std::string& digits) {
    return r.fail("invalid value: integer `" + digits + "`, expected " + std::string(integer_name<Int>));
  }
};

template <>
struct Codec<std::string> {
  static void write(std::string& out, const std::string& value) { write_string(out, value); }
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, std::string& out) {
    if (r.source.kind(v) != Kind::string) return invalid_type(r, v, "a string");
    out.assign(r.source.string(v));
    return true;
  }
};

template <>
struct Codec<Uuid> {
  static void write(std::string& out, const Uuid& value) { write_uuid(out, value); }
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, Uuid& out) {
    if (r.source.kind(v) != Kind::string) return invalid_type(r, v, "a formatted UUID string");
    const std::string_view text = r.source.string(v);
    const std::optional<Uuid> parsed = Uuid::parse(text);
    if (!parsed) return r.fail("UUID parsing failed: " + describe_uuid_fault(text));
    out = *parsed;
    return true;
  }
};

// `T or null`: null holds nothing; anything else is read as a T.
template <class T>
struct Codec<std::optional<T>> {
  static void write(std::string& out, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(out, *value);
    } else {
      write_null(out);
    }
  }
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, std::optional<T>& out) {
    if (r.source.kind(v) == Kind::null) {
      out.reset();
      return true;
    }
    return Codec<T>::read(r, v, out.emplace());
  }
};

// `[T]`: the elements in order.
template <class T>
struct Codec<std::vector<T>> {
  static void write(std::string& out, const std::vector<T>& values) {
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i != 0) out.push_back(',');
      Codec<T>::write(out, values[i]);
    }
    out.push_back(']');
  }
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, std::vector<T>& out) {
    if (r.source.kind(v) != Kind::array) return invalid_type(r, v, "a sequence");
    if (!r.enter()) return false;
    out.clear();
    auto elements = r.source.elements(v);
    typename S::Value element{};
    while (elements.next(element)) {
      if (!Codec<T>::read(r, element, out.emplace_back())) return false;
    }
    r.leave();
    return true;
  }
};

// ---------------------------------------------------------------------------
// Enumerations: one byte in memory, the position of its text.

template <class E>
struct EnumTexts;  // static constexpr std::array<std::string_view, N> texts;

template <class E>
concept TextEnum = std::is_enum_v<E> && requires { EnumTexts<E>::texts; };

// "`a` or `b`" for two texts, "one of `a`, `b`, `c`" for more.
std::string list_choices(const std::string_view* texts, std::size_t count);

template <TextEnum E>
std::string_view enum_text(E value) {
  return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// The position of `text` among `texts`, compared byte for byte, or a failure
// naming the choices.
template <class S, std::size_t N>
bool match_text(Reader<S>& r, std::string_view text, const std::array<std::string_view, N>& texts,
                std::size_t& index) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) {
      index = i;
      return true;
    }
  }
  return r.fail("unknown variant `" + std::string(text) + "`, expected " + list_choices(texts.data(), N));
}

template <TextEnum E, class S>
bool match_variant(Reader<S>& r, std::string_view text, E& out) {
  std::size_t index = 0;
  if (!match_text(r, text, EnumTexts<E>::texts, index)) return false;
  out = static_cast<E>(index);
  return true;
}

template <TextEnum E>
struct Codec<E> {
  static void write(std::string& out, E value) { write_string(out, enum_text(value)); }

  // A text, or an object whose only key is the text and whose value is null.
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, E& out) {
    switch (r.source.kind(v)) {
      case Kind::string:
        return match_variant(r, r.source.string(v), out);
      case Kind::object: {
        if (!r.enter()) return false;
        if (r.source.member_count(v) != 1) {
          return r.fail("invalid value: map, expected map with a single key");
        }
        auto members = r.source.members(v);
        std::string_view key;
        typename S::Value unit{};
        members.next(key, unit);
        if (!match_variant(r, key, out)) return false;
        if (r.source.kind(unit) != Kind::null) return invalid_type(r, unit, "unit");
        r.leave();
        return true;
      }
      default:
        return invalid_type(r, v, "string or map");
    }
  }
};

// ---------------------------------------------------------------------------
// Records: a schema names the record and lists its fields in table order.
//
//   template <> struct Schema<R> {
//     static constexpr std::string_view name = "struct R";
//     static constexpr auto fields = std::tuple{field("key", &R::member), ...};
//   };

// What a reader does when a key is absent. Every default in our tables is the
// empty value of the field's type (0, false, the first enumeration text, "",
// null, an empty list or map), so a default needs no value of its own.
enum class Absent : std::uint8_t {
  required,       // the key must be present, the element must be there
  default_value,  // absent key or missing trailing element: the empty value
  null,           // absent key: nothing; the array form still needs the element
};

template <class R, class M>
struct Field {
  using Member = M;
  std::string_view key;
  M R::*member;
  Absent absent;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Absent absent = Absent::required) {
  return {key, member, absent};
}

template <class R>
struct Schema;

template <class R>
concept Record = requires { Schema<R>::fields; };

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Schema<R>::fields)>>;

template <class R, std::size_t I>
using MemberType = typename std::tuple_element_t<I, std::remove_cvref_t<decltype(Schema<R>::fields)>>::Member;

// Keys are written without escaping; that is exact only for plain keys.
constexpr bool plain_key(std::string_view key) {
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return !key.empty();
}

template <class R>
constexpr std::array<std::string_view, field_count<R>> field_keys() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, field_count<R>>{f.key...}; },
                    Schema<R>::fields);
}

template <class R>
constexpr bool valid_schema() {
  for (auto key : field_keys<R>()) {
    if (!plain_key(key)) return false;
  }
  return field_count<R> <= 64;  // the reader keeps one bit per field
}

template <class R>
int find_field(std::string_view key) {
  static constexpr auto keys = field_keys<R>();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// Writes the fields of `record` as object members, without the braces, so
// that a record can carry another's keys among its own. `first` tells whether
// the first field starts the object.
template <Record R>
void write_fields(std::string& out, const R& record, bool first = true) {
  static_assert(valid_schema<R>());
  std::apply(
      [&](const auto&... f) {
        ((out.append(first ? "\"" : ",\""), first = false, out.append(f.key), out.append("\":"),
          Codec<typename std::remove_cvref_t<decltype(f)>::Member>::write(out, record.*(f.member))),
         ...);
      },
      Schema<R>::fields);
}

template <Record R, class S>
bool read_field_at(Reader<S>& r, int index, typename S::Value v, R& out) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = false;
    ((I == static_cast<std::size_t>(index)
          ? (ok = Codec<MemberType<R, I>>::read(r, v, out.*(std::get<I>(Schema<R>::fields).member)), true)
          : false) ||
     ...);
    return ok;
  }(std::make_index_sequence<field_count<R>>{});
}

// After the members: absent fields take their defaults or nothing, and the
// first absent required field in table order fails the read.
template <Record R, class S>
bool finish_absent_fields(Reader<S>& r, std::uint64_t seen, R& out) {
  return std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        return ((seen >> i++ & 1 ||
                 (f.absent == Absent::required
                      ? r.fail(missing_field(f.key))
                      : (out.*(f.member) = typename std::remove_cvref_t<decltype(f)>::Member{}, true))) &&
                ...);
      },
      Schema<R>::fields);
}

inline constexpr auto skip_unknown = [](std::string_view, auto) { return true; };

// The object form: members in the order the source gives them. A key of the
// record read twice fails; any other key goes to `on_unknown` (which skips it
// unless the record sets it aside).
template <Record R, class S, class Members, class OnUnknown>
bool read_members(Reader<S>& r, Members members, R& out, OnUnknown&& on_unknown) {
  std::uint64_t seen = 0;
  std::string_view key;
  typename S::Value v{};
  while (members.next(key, v)) {
    const int index = find_field<R>(key);
    if (index < 0) {
      if (!on_unknown(key, v)) return false;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return r.fail(duplicate_field(key));
    seen |= bit;
    if (!read_field_at(r, index, v, out)) return false;
  }
  return finish_absent_fields(r, seen, out);
}

// Members a reader set aside to read later, in the order it met them.
template <class S>
struct SetAside {
  using Member = std::pair<std::string_view, typename S::Value>;

  class Cursor {
   public:
    explicit Cursor(const std::vector<Member>& members) : it_(members.begin()), end_(members.end()) {}
    bool next(std::string_view& key, typename S::Value& value) {
      if (it_ == end_) return false;
      key = it_->first;
      value = it_->second;
      ++it_;
      return true;
    }

   private:
    typename std::vector<Member>::const_iterator it_;
    typename std::vector<Member>::const_iterator end_;
  };

  Cursor cursor() const { return Cursor(members); }

  std::vector<Member> members;
};

// "struct R with N elements", the expected length of R's array form.
template <Record R>
std::string array_form(std::size_t count = field_count<R>) {
  return std::string(Schema<R>::name) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

// The array form: the field values in table order. When the elements run out,
// defaulted fields take their defaults and the first other field fails with
// its position. Elements beyond the last field are left to the caller.
template <Record R, class S, class Elements>
bool read_elements(Reader<S>& r, Elements& elements, R& out) {
  bool ended = false;
  return std::apply(
      [&](const auto&... f) {
        std::size_t position = 0;
        auto read_one = [&](const auto& f) {
          using M = typename std::remove_cvref_t<decltype(f)>::Member;
          const std::size_t here = position++;
          typename S::Value v{};
          if (!ended && elements.next(v)) return Codec<M>::read(r, v, out.*(f.member));
          ended = true;
          if (f.absent == Absent::default_value) {
            out.*(f.member) = M{};
            return true;
          }
          return r.fail(invalid_length(here, array_form<R>()));
        };
        return (read_one(f) && ...);
      },
      Schema<R>::fields);
}

template <Record R>
struct Codec<R> {
  static void write(std::string& out, const R& record) {
    out.push_back('{');
    write_fields(out, record);
    out.push_back('}');
  }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, R& out) {
    switch (r.source.kind(v)) {
      case Kind::object:
        if (!r.enter() || !read_members(r, r.source.members(v), out, skip_unknown)) return false;
        r.leave();
        return true;
      case Kind::array: {
        if (!r.enter()) return false;
        auto elements = r.source.elements(v);
        if (!read_elements(r, elements, out)) return false;
        typename S::Value surplus{};
        if (elements.next(surplus)) return surplus_elements(r, v);
        r.leave();
        return true;
      }
      default:
        return invalid_type(r, v, Schema<R>::name);
    }
  }
};

// ---------------------------------------------------------------------------
// Entry points behind the public templates of json.hpp.

template <class T>
void write_value(std::string& out, const T& value) {
  Codec<T>::write(out, value);
}

template <class T>
ReadResult<T> read_text(std::string_view text);  // defined in json_read.hpp

template <class T>
ReadResult<T> read_value(const nlohmann::json& value);

}  // namespace spinrok::json
