/*
 * Turns the parser's three outcomes into the shapes callers want: an optional with a reason, a
 * value or an exception, a value or the discarded marker, or a plain bool for the streaming
 * readers. The whole-value readers run through tryReadJson and share its failure handling, while
 * the streaming ones call the parser themselves and hand it their callbacks. Every parser call
 * gets the same depth limit, kMaxJsonDepth.
 */
#include "core/json/json_reader.h"

#include <utility>

#include "core/json/json_parser.h"
#include "core/json/json_skim.h"

namespace kestrova {

std::string jsonReadFailureMessage(JsonReadFailure failure) {
    return failure == JsonReadFailure::tooDeep
               ? "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
               : std::string("Malformed JSON");
}

// `failure` is written only when reading fails; on success it keeps whatever the caller had in it.
template <class J>
std::optional<J> tryReadJson(std::string_view text, JsonReadFailure* failure) {
    J value;
    switch (json_detail::parseJsonText(text, kMaxJsonDepth, value)) {
        case json_detail::ParseOutcome::ok:
            return std::optional<J>(std::move(value));
        case json_detail::ParseOutcome::tooDeep:
            if (failure != nullptr) {
                *failure = JsonReadFailure::tooDeep;
            }
            break;
        case json_detail::ParseOutcome::malformed:
            if (failure != nullptr) {
                *failure = JsonReadFailure::malformed;
            }
            break;
    }
    return std::nullopt;
}

template <class J>
J readJson(std::string_view text) {
    // tryReadJson sets this on both failing outcomes, so the exception's code and its message come
    // from the same reason.
    JsonReadFailure failure = JsonReadFailure::malformed;
    std::optional<J> value = tryReadJson<J>(text, &failure);
    if (!value) {
        throw JsonReadError(failure, jsonReadFailureMessage(failure));
    }
    // `*value` is an lvalue, so without the move the whole tree would be copied into the result.
    return std::move(*value);
}

template <class J>
J readJsonOrDiscarded(std::string_view text) {
    std::optional<J> value = tryReadJson<J>(text);
    // The text `null` gives a real JSON null and only unreadable text gives the discarded value,
    // so the two stay distinct.
    return value ? std::move(*value) : J(J::value_t::discarded);
}

template <class J>
bool readJsonObjectMembers(std::string_view text,
                           const std::function<void(std::string&&, J&&)>& member) {
    // Too deep and malformed both become false, so the caller learns that reading failed but not
    // why.
    return json_detail::parseJsonObjectMembers<J>(text, kMaxJsonDepth, member) ==
           json_detail::ParseOutcome::ok;
}

template <class J>
bool readJsonListItems(std::string_view text, std::string_view key,
                       const std::function<void(J&&)>& item, const std::function<void()>& restart,
                       bool& isList) {
    return json_detail::parseJsonListItems<J>(text, kMaxJsonDepth, key, item, restart, isList) ==
           json_detail::ParseOutcome::ok;
}

bool skimJsonListItems(std::string_view text, std::string_view key,
                       const std::function<void(std::string_view)>& item,
                       const std::function<void()>& restart, bool& isList) {
    return json_detail::parseJsonListSpans(text, kMaxJsonDepth, key, item, restart, isList) ==
           json_detail::ParseOutcome::ok;
}

// The template bodies are visible only in this file, so using one with a further type fails to
// link until it is instantiated here.
template bool readJsonListItems<nlohmann::ordered_json>(
    std::string_view, std::string_view, const std::function<void(nlohmann::ordered_json&&)>&,
    const std::function<void()>&, bool&);
template bool readJsonObjectMembers<nlohmann::ordered_json>(
    std::string_view, const std::function<void(std::string&&, nlohmann::ordered_json&&)>&);
template std::optional<nlohmann::json> tryReadJson<nlohmann::json>(std::string_view,
                                                                   JsonReadFailure*);
template std::optional<nlohmann::ordered_json> tryReadJson<nlohmann::ordered_json>(
    std::string_view, JsonReadFailure*);
template nlohmann::json readJson<nlohmann::json>(std::string_view);
template nlohmann::ordered_json readJson<nlohmann::ordered_json>(std::string_view);
template nlohmann::json readJsonOrDiscarded<nlohmann::json>(std::string_view);
template nlohmann::ordered_json readJsonOrDiscarded<nlohmann::ordered_json>(std::string_view);

}  // namespace kestrova
