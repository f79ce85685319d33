#include <string>
#include <vector>

#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {

namespace {

using nlohmann::json;

// Builds the value from the parser's events with an explicit stack of the
// open containers, and stops the parser at the first container past the
// bound. A partly built value is then simply dropped: nlohmann's destructor
// does not recurse either.
class BoundedBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit BoundedBuilder(json& root) : root_(root) {}

  bool too_deep() const { return too_deep_; }
  std::size_t error_offset() const { return error_offset_; }

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t& value) override { return scalar(json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception&) override {
    error_offset_ = offset;
    return false;
  }

 private:
  bool scalar(json&& value) {
    place(std::move(value));
    return true;
  }

  // Where a new value goes: the root, the end of the open array, or the open
  // object under the last key (a repeated key keeps its last value, as
  // nlohmann's own parser does).
  json* place(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    json& slot = container[key_];
    slot = std::move(value);
    return &slot;
  }

  bool open(json&& container) {
    if (open_.size() == kMaxArgumentDepth) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  // The open containers, outermost first. A container's address holds while
  // it is open: only the innermost one grows.
  std::vector<json*> open_;
  std::string key_;
  bool too_deep_ = false;
  std::size_t error_offset_ = 0;
};

std::string refusal_text(std::string_view command, std::string_view detail) {
  return "invalid args for command `" + std::string(command) + "`: " + std::string(detail);
}

}  // namespace

std::expected<json, std::string> read_message_arguments(std::string_view command, std::string_view text) {
  json value;
  BoundedBuilder builder(value);
  if (json::sax_parse(text, &builder, json::input_format_t::json, true)) return value;
  if (builder.too_deep()) {
    return std::unexpected(refusal_text(
        command, "the arguments nest deeper than " + std::to_string(kMaxArgumentDepth) + " levels"));
  }
  return std::unexpected(refusal_text(command, "the arguments are not JSON text (error at byte " +
                                                   std::to_string(builder.error_offset()) + ")"));
}

}  // namespace spinrok
