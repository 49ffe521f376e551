// The one way to read JSON that comes from outside the process: network responses, realtime
// frames, files on disk, tool arguments, stored or pasted payloads. Nesting is bounded (a deep
// enough text would otherwise exhaust the stack wherever a tree is copied, compared or written),
// the parsed tree is moved out and never copied, and every failure is a value or a JsonReadError,
// never a crash. A check in the test suite keeps other code from calling the parser directly.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova {

// Deeper than anything the app writes or reads (its deepest formats nest a few dozen levels).
inline constexpr int kMaxJsonDepth = 512;

enum class JsonReadFailure { malformed, tooDeep };

class JsonReadError : public std::runtime_error {
  public:
    JsonReadError(JsonReadFailure failure, const std::string& message)
        : std::runtime_error(message), failure_(failure) {}
    JsonReadFailure failure() const noexcept { return failure_; }

  private:
    JsonReadFailure failure_;
};

// The text's value, or nullopt when it is malformed or nested deeper than kMaxJsonDepth; `failure`,
// when given, says which.
template <class J>
std::optional<J> tryReadJson(std::string_view text, JsonReadFailure* failure = nullptr);

// The text's value; throws JsonReadError.
template <class J>
J readJson(std::string_view text);

// The text's value, or the discarded value (is_discarded()) when it cannot be read: for callers
// written around nlohmann's non-throwing parse.
template <class J>
J readJsonOrDiscarded(std::string_view text);

// Reads a text that should be one JSON object member by member, without building the object:
// `member` gets each key and its value in text order (a repeated key comes again; keeping the last
// is what the tree would do). True exactly when tryReadJson would give an object; on false the
// members already given must be dropped. For hot paths that move a few members into their own
// fields (a decrypted sync row).
template <class J>
bool readJsonObjectMembers(std::string_view text,
                           const std::function<void(std::string&& key, J&& value)>& member);

// Reads a text that should be one array, or one object whose member `key` holds one (the
// editor's ops: {"ops": [...]} or a bare list), item by item, without building the list: `item`
// gets each item in text order. `restart` runs when `key` comes again, and the items given before
// are to be dropped (the tree keeps the last value). True exactly when tryReadJson would read the
// text; `isList` then says whether the tree's list (the text itself, or its member `key`) is an
// array. On false every item given must be dropped. For long texts read only to count things.
template <class J>
bool readJsonListItems(std::string_view text, std::string_view key,
                       const std::function<void(J&&)>& item, const std::function<void()>& restart,
                       bool& isList);
// The message of a failure, for callers that turn it into their own error.
std::string jsonReadFailureMessage(JsonReadFailure failure);

extern template std::optional<nlohmann::json> tryReadJson<nlohmann::json>(std::string_view,
                                                                          JsonReadFailure*);
extern template std::optional<nlohmann::ordered_json> tryReadJson<nlohmann::ordered_json>(
    std::string_view, JsonReadFailure*);
extern template nlohmann::json readJson<nlohmann::json>(std::string_view);
extern template nlohmann::ordered_json readJson<nlohmann::ordered_json>(std::string_view);
extern template bool readJsonObjectMembers<nlohmann::ordered_json>(
    std::string_view, const std::function<void(std::string&&, nlohmann::ordered_json&&)>&);
extern template bool readJsonListItems<nlohmann::ordered_json>(
    std::string_view, std::string_view, const std::function<void(nlohmann::ordered_json&&)>&,
    const std::function<void()>&, bool&);
extern template nlohmann::json readJsonOrDiscarded<nlohmann::json>(std::string_view);
extern template nlohmann::ordered_json readJsonOrDiscarded<nlohmann::ordered_json>(
    std::string_view);

}  // namespace kestrova
