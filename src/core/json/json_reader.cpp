#include "core/json/json_reader.h"

#include <utility>

namespace kestrova {
namespace {

// Thrown from the parser callback to stop at the first container past the bound: parsing on
// (nlohmann would only drop the deep value) would still walk the whole text.
struct TooDeep {};

}  // namespace

std::string jsonReadFailureMessage(JsonReadFailure failure) {
    return failure == JsonReadFailure::tooDeep
               ? "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
               : std::string("Malformed JSON");
}

template <class J>
std::optional<J> tryReadJson(std::string_view text, JsonReadFailure* failure) {
    const typename J::parser_callback_t bound = [](int depth, typename J::parse_event_t event, J&) {
        if ((event == J::parse_event_t::object_start || event == J::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        J value = J::parse(text.begin(), text.end(), bound, /*allow_exceptions=*/false);
        if (!value.is_discarded()) {
            return std::optional<J>(std::move(value));
        }
        if (failure != nullptr) {
            *failure = JsonReadFailure::malformed;
        }
    } catch (const TooDeep&) {
        if (failure != nullptr) {
            *failure = JsonReadFailure::tooDeep;
        }
    }
    return std::nullopt;
}

template <class J>
J readJson(std::string_view text) {
    JsonReadFailure failure = JsonReadFailure::malformed;
    std::optional<J> value = tryReadJson<J>(text, &failure);
    if (!value) {
        throw JsonReadError(failure, jsonReadFailureMessage(failure));
    }
    return std::move(*value);
}

template <class J>
J readJsonOrDiscarded(std::string_view text) {
    std::optional<J> value = tryReadJson<J>(text);
    return value ? std::move(*value) : J(J::value_t::discarded);
}

template std::optional<nlohmann::json> tryReadJson<nlohmann::json>(std::string_view,
                                                                   JsonReadFailure*);
template std::optional<nlohmann::ordered_json> tryReadJson<nlohmann::ordered_json>(
    std::string_view, JsonReadFailure*);
template nlohmann::json readJson<nlohmann::json>(std::string_view);
template nlohmann::ordered_json readJson<nlohmann::ordered_json>(std::string_view);
template nlohmann::json readJsonOrDiscarded<nlohmann::json>(std::string_view);
template nlohmann::ordered_json readJsonOrDiscarded<nlohmann::ordered_json>(std::string_view);

}  // namespace kestrova
