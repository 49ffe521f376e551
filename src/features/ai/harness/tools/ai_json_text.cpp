#include "features/ai/harness/tools/ai_json_text.h"

#include <algorithm>

#include "core/text/number_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

void writeCanonical(std::string& out, const Json& value) {
    if (value.is_object()) {
        std::vector<const std::pair<const std::string, Json>*> entries;
        entries.reserve(value.size());
        for (const auto& entry : value.get_ref<const Json::object_t&>()) {
            entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        out += '{';
        bool first = true;
        for (const auto* entry : entries) {
            if (!first) {
                out += ',';
            }
            first = false;
            out += Json(entry->first).dump();
            out += ':';
            writeCanonical(out, entry->second);
        }
        out += '}';
        return;
    }
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeCanonical(out, item);
        }
        out += ']';
        return;
    }
    out += value.dump();
}

}  // namespace

std::optional<std::string> encodeJson(const Json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

std::string jsonTextForEstimate(const Json& value) {
    auto text = encodeJson(value);
    return text ? std::move(*text) : plainText(value);
}

std::string jsonTextForFitting(const Json& value) {
    auto text = encodeJson(value);
    return text ? std::move(*text) : std::string();
}

std::string canonicalText(const Json& value) {
    std::string out;
    try {
        writeCanonical(out, value);
    } catch (const nlohmann::json::type_error&) {
        return plainText(value);
    }
    return out;
}

std::string plainText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return text::realToString(value.get<double>());
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                out += first ? "" : ", ";
                first = false;
                out += plainText(item);
            }
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                out += first ? "" : ", ";
                first = false;
                out += key + ": " + plainText(item);
            }
            return out + "}";
        }
        default:
            return value.dump();
    }
}

std::vector<std::string> resultLines(const Json& result) {
    std::vector<std::string> lines;
    bool content = false;
    if (result.is_object()) {
        for (const auto& [key, value] : result.items()) {
            if (key.starts_with("omitted_")) {
                continue;
            }
            if (value.is_array()) {
                content = true;
                for (const auto& item : value) {
                    lines.push_back(key + ":" + canonicalText(item));
                }
            } else if (value.is_string()) {
                std::string_view rest = value.get_ref<const std::string&>();
                while (true) {
                    const std::size_t lineEnd = rest.find('\n');
                    const std::string_view line = text::trim(rest.substr(0, lineEnd));
                    if (!line.empty()) {
                        content = true;
                        lines.push_back(key + ":" + std::string(line));
                    }
                    if (lineEnd == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(lineEnd + 1);
                }
            }
        }
    }
    if (!content) {
        lines.push_back("result:" + canonicalText(result));
    }
    return lines;
}

bool isFailedResult(const Json& result) {
    if (!result.is_object()) {
        return false;
    }
    const auto ok = result.find("ok");
    return ok != result.end() && ok->is_boolean() && !ok->get<bool>();
}

std::size_t textUnits(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string_view prefixUnits(std::string_view text, std::size_t units) {
    std::size_t taken = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const text::DecodedCodePoint point = text::decodeUtf8At(text, at);
        const std::size_t width = point.codePoint > 0xFFFF ? 2 : 1;
        if (taken + width > units) {
            break;
        }
        taken += width;
        at += point.size;
    }
    return text.substr(0, at);
}

int generatedTokenEstimate(std::string_view text) {
    return static_cast<int>((textUnits(text) + 3) / 4);
}

int resultTokenEstimate(const Json& result) {
    return static_cast<int>((textUnits(jsonTextForEstimate(result)) + 2) / 3);
}

}  // namespace kestrova::ai
