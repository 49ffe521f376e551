#include "features/ai/harness/models/ai_checkpoint_json.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_set>

namespace kestrova::ai {
namespace {

// Process-wide weak identity set of the frozen values alive now: an entry leaves the set when
// its value is destroyed, so a reused address is never taken for a frozen value.
struct FrozenSet {
    std::mutex mutex;
    std::unordered_set<const Json*> values;
};

FrozenSet& frozenSet() {
    static FrozenSet set;
    return set;
}

struct FrozenDeleter {
    void operator()(const Json* value) const {
        {
            auto& set = frozenSet();
            std::lock_guard lock(set.mutex);
            set.values.erase(value);
        }
        delete value;
    }
};

void checkValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>())) {
                throw AiJsonUnsupportedValue("Converting object to an encodable object failed: " +
                                             std::to_string(value.get<double>()));
            }
            return;
        case Json::value_t::object:
        case Json::value_t::array:
            for (const auto& item : value) {
                checkValue(item);
            }
            return;
        case Json::value_t::binary:
        case Json::value_t::discarded:
            throw AiJsonUnsupportedValue("Converting object to an encodable object failed");
        default:
            return;
    }
}

FrozenJson adopt(Json value) {
    FrozenJson frozen(new Json(std::move(value)), FrozenDeleter{});
    auto& set = frozenSet();
    std::lock_guard lock(set.mutex);
    set.values.insert(frozen.get());
    return frozen;
}

}  // namespace

UnsupportedAiCheckpointVersion::UnsupportedAiCheckpointVersion(std::int64_t version)
    : std::runtime_error("Unsupported AI checkpoint version: " + std::to_string(version)),
      version_(version) {}

AiTurnCheckpointConflict::AiTurnCheckpointConflict(std::string message)
    : std::runtime_error("AI checkpoint conflict: " + message), message_(std::move(message)) {}

bool isFrozenAiCheckpointJson(const Json* value) {
    auto& set = frozenSet();
    std::lock_guard lock(set.mutex);
    return set.values.contains(value);
}

FrozenJson freezeAiCheckpointJson(const Json& value) {
    checkValue(value);
    return adopt(value);
}

FrozenJson freezeAiCheckpointJson(const FrozenJson& value) {
    if (!value) {
        return emptyFrozenObject();
    }
    if (isFrozenAiCheckpointJson(value.get())) {
        return value;
    }
    return freezeAiCheckpointJson(*value);
}

FrozenJson freezeAiCheckpointMap(const Json& value) {
    if (!value.is_object()) {
        throw std::invalid_argument("Expected a JSON object.");
    }
    return freezeAiCheckpointJson(value);
}

FrozenJson freezeAiCheckpointMap(const FrozenJson& value) {
    if (value && !value->is_object()) {
        throw std::invalid_argument("Expected a JSON object.");
    }
    return freezeAiCheckpointJson(value);
}

const FrozenJson& emptyFrozenObject() {
    static const FrozenJson empty = adopt(Json::object());
    return empty;
}

void AiCheckpointJson::invalidField(const std::string& path) {
    throw AiCheckpointFormatError("Invalid AI recovery field: " + path + ".");
}

std::string AiCheckpointJson::requireString(const Json& value, const std::string& path) {
    if (!value.is_string()) {
        invalidField(path);
    }
    return value.get<std::string>();
}

std::optional<std::string> AiCheckpointJson::optionalString(const Json& value,
                                                            const std::string& path) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return requireString(value, path);
}

bool AiCheckpointJson::requireBool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) {
        invalidField(path);
    }
    return value.get<bool>();
}

std::int64_t AiCheckpointJson::requireInt(const Json& value, const std::string& path,
                                          std::optional<std::int64_t> minimum) {
    if (!value.is_number_integer()) {
        invalidField(path);
    }
    const auto number = value.get<std::int64_t>();
    if (minimum && number < *minimum) {
        invalidField(path);
    }
    return number;
}

std::optional<std::int64_t> AiCheckpointJson::optionalInt(const Json& value,
                                                          const std::string& path) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return requireInt(value, path);
}

Json AiCheckpointJson::requireMap(const Json& value, const std::string& path) {
    if (!value.is_object()) {
        invalidField(path);
    }
    return value;
}

const Json& AiCheckpointJson::requireList(const Json& value, const std::string& path) {
    if (!value.is_array()) {
        invalidField(path);
    }
    return value;
}

std::vector<std::int64_t> AiCheckpointJson::requireIntList(const Json& value,
                                                           const std::string& path) {
    std::vector<std::int64_t> out;
    for (const auto& item : requireList(value, path)) {
        out.push_back(requireInt(item, path));
    }
    return out;
}

std::vector<std::string> AiCheckpointJson::requireStringList(const Json& value,
                                                             const std::string& path) {
    std::vector<std::string> out;
    for (const auto& item : requireList(value, path)) {
        out.push_back(requireString(item, path));
    }
    return out;
}

std::int64_t AiCheckpointJson::requireDateTime(const Json& value, const std::string& path) {
    const std::string text = requireString(value, path);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    const char separator = text.size() > 10 ? text[10] : 'T';
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
        consumed != 10 || (separator != 'T' && separator != ' ')) {
        invalidField(path);
    }
    std::size_t at = 10;
    if (text.size() > 10) {
        if (std::sscanf(text.c_str() + 11, "%2d:%2d:%2d%n", &hour, &minute, &second, &consumed) !=
                3 ||
            consumed != 8) {
            invalidField(path);
        }
        at = 19;
    }
    std::int64_t micros = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        std::int64_t scale = 100000;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            micros += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    std::optional<int> offsetMinutes;
    if (at < text.size() && text[at] == 'Z' && at + 1 == text.size()) {
        offsetMinutes = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(text.c_str() + at + 1, "%2d:%2d%n", &oh, &om, &consumed) != 2 ||
            at + 1 + static_cast<std::size_t>(consumed) != text.size()) {
            invalidField(path);
        }
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
    } else if (at != text.size()) {
        invalidField(path);
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        invalidField(path);
    }
    std::int64_t seconds = 0;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok()) {
        invalidField(path);
    }
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    if (offsetMinutes) {
        seconds = days * 86400 + hour * 3600 + minute * 60 + second - *offsetMinutes * 60;
    } else {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        seconds = static_cast<std::int64_t>(std::mktime(&local));
    }
    return seconds * 1000000 + micros;
}

}  // namespace kestrova::ai
