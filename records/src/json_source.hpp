#pragma once
// The two places a reader takes JSON from, behind one small interface:
//
//   Value                           a handle to one JSON value
//   kind(v)                         its JSON type
//   boolean(v), unsigned_value(v), signed_value(v), float_value(v), string(v)
//   members(v)  -> cursor with bool next(std::string_view& key, Value& value)
//   elements(v) -> cursor with bool next(Value& value)
//   element_count(v), member_count(v)
//   max_depth                       levels a reader may enter
//   stored_text                     true for a stored text, false for an argument
//
// Record readers are written once, as templates over this interface.

#include <bit>
#include <climits>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_tape.hpp"

namespace spinrok::json {

// A stored payload text, parsed to a tape. Members come in text order.
class TapeSource {
 public:
  using Value = std::uint32_t;
  static constexpr int max_depth = 127;
  static constexpr bool stored_text = true;

  explicit TapeSource(const Tape& tape) : tokens_(tape.tokens.data()), strings_(tape.strings) {}

  Kind kind(Value v) const { return tokens_[v].kind; }
  bool boolean(Value v) const { return tokens_[v].payload != 0; }
  std::uint64_t unsigned_value(Value v) const { return tokens_[v].payload; }
  std::int64_t signed_value(Value v) const { return static_cast<std::int64_t>(tokens_[v].payload); }
  double float_value(Value v) const { return std::bit_cast<double>(tokens_[v].payload); }
  std::string_view string(Value v) const { return {strings_.data() + tokens_[v].payload, tokens_[v].extent}; }

  class Elements {
   public:
    Elements(const TapeSource& source, Value container)
        : source_(source), next_(container + 1), end_(source.tokens_[container].extent) {}
    bool next(Value& value) {
      if (next_ >= end_) return false;
      value = next_;
      next_ = source_.after(next_);
      return true;
    }

   private:
    const TapeSource& source_;
    Value next_;
    Value end_;
  };

  class Members {
   public:
    Members(const TapeSource& source, Value object) : elements_(source, object), source_(source) {}
    bool next(std::string_view& key, Value& value) {
      Value key_token;
      if (!elements_.next(key_token)) return false;
      key = source_.string(key_token);
      return elements_.next(value);
    }

   private:
    Elements elements_;  // keys and values alternate on the tape
    const TapeSource& source_;
  };

  Elements elements(Value array) const { return Elements(*this, array); }
  Members members(Value object) const { return Members(*this, object); }

  std::size_t element_count(Value array) const {
    std::size_t count = 0;
    for (Value v = array + 1; v < tokens_[array].extent; v = after(v)) ++count;
    return count;
  }
  std::size_t member_count(Value object) const { return element_count(object) / 2; }

  // The token after the value at `v`: one jump, whatever the value holds.
  Value after(Value v) const {
    const Token& token = tokens_[v];
    return token.kind == Kind::array || token.kind == Kind::object ? token.extent : v + 1;
  }

 private:
  const Token* tokens_;
  std::string_view strings_;
};

// A command argument as the command bridge parsed it. nlohmann's objects are
// ordered maps, so members come in ascending byte order of their keys.
class ValueSource {
 public:
  using Value = const nlohmann::json*;
  // The bridge parsed the whole message already; nesting is its concern.
  static constexpr int max_depth = INT_MAX;
  static constexpr bool stored_text = false;

  Kind kind(Value v) const {
    switch (v->type()) {
      case nlohmann::json::value_t::null:
        return Kind::null;
      case nlohmann::json::value_t::boolean:
        return Kind::boolean;
      case nlohmann::json::value_t::number_integer:
        // A value built in code holds small non-negative numbers here too.
        return v->get_ref<const nlohmann::json::number_integer_t&>() < 0 ? Kind::negative_integer
                                                                         : Kind::unsigned_integer;
      case nlohmann::json::value_t::number_unsigned:
        return Kind::unsigned_integer;
      case nlohmann::json::value_t::number_float:
        return Kind::floating;
      case nlohmann::json::value_t::string:
        return Kind::string;
      case nlohmann::json::value_t::array:
        return Kind::array;
      case nlohmann::json::value_t::object:
        return Kind::object;
      default:
        return Kind::other;
    }
  }
  bool boolean(Value v) const { return v->get_ref<const nlohmann::json::boolean_t&>(); }
  std::uint64_t unsigned_value(Value v) const {
    return v->is_number_unsigned()
               ? v->get_ref<const nlohmann::json::number_unsigned_t&>()
               : static_cast<std::uint64_t>(v->get_ref<const nlohmann::json::number_integer_t&>());
  }
  std::int64_t signed_value(Value v) const { return v->get_ref<const nlohmann::json::number_integer_t&>(); }
  double float_value(Value v) const { return v->get_ref<const nlohmann::json::number_float_t&>(); }
  std::string_view string(Value v) const { return v->get_ref<const nlohmann::json::string_t&>(); }

  class Elements {
   public:
    explicit Elements(Value array)
        : it_(array->get_ref<const nlohmann::json::array_t&>().begin()),
          end_(array->get_ref<const nlohmann::json::array_t&>().end()) {}
    bool next(Value& value) {
      if (it_ == end_) return false;
      value = &*it_++;
      return true;
    }

   private:
    nlohmann::json::array_t::const_iterator it_;
    nlohmann::json::array_t::const_iterator end_;
  };

  class Members {
   public:
    explicit Members(Value object)
        : it_(object->get_ref<const nlohmann::json::object_t&>().begin()),
          end_(object->get_ref<const nlohmann::json::object_t&>().end()) {}
    bool next(std::string_view& key, Value& value) {
      if (it_ == end_) return false;
      key = it_->first;
      value = &it_->second;
      ++it_;
      return true;
    }

   private:
    nlohmann::json::object_t::const_iterator it_;
    nlohmann::json::object_t::const_iterator end_;
  };

  Elements elements(Value array) const { return Elements(array); }
  Members members(Value object) const { return Members(object); }
  std::size_t element_count(Value array) const { return array->size(); }
  std::size_t member_count(Value object) const { return object->size(); }
};

}  // namespace spinrok::json
