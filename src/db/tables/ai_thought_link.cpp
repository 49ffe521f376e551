#include "db/tables/ai_thought_link.h"

#include <charconv>
#include <set>

#include "core/text/percent.h"
#include "core/text/regex.h"

namespace kestrova::db {
namespace {

constexpr std::string_view kCitationMarker = "thought:";
constexpr std::string_view kUriPrefix = "kestrova://thought/";

// Digits are ASCII on purpose: a key is a database id, never Unicode digits.
#define KESTROVA_THOUGHT_KEY \
    "([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|[0-9]+)"

const text::Regex& linkPattern() {
    static const text::Regex re(R"(\[([^\]]*)\]\(kestrova://thought/)" KESTROVA_THOUGHT_KEY
                                R"(\))");
    return re;
}

const text::Regex& citationPattern() {
    static const text::Regex re(R"(\[thought:)" KESTROVA_THOUGHT_KEY R"(\])");
    return re;
}

#undef KESTROVA_THOUGHT_KEY

bool hasMarker(std::string_view text) {
    return text.find(kCitationMarker) != std::string_view::npos ||
           text.find(kUriPrefix) != std::string_view::npos;
}

struct Segment {
    std::string_view text;
    bool code = false;
};

std::size_t backtickRunLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '`') {
        ++end;
    }
    return end - at;
}

// Splits the text into prose and inline code. A run of backticks opens a span that the next
// run of exactly the same length closes; an unclosed span runs to the end.
std::vector<Segment> splitInlineCode(std::string_view text) {
    std::vector<Segment> out;
    std::size_t proseStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '`') {
            ++i;
            continue;
        }
        const std::size_t open = backtickRunLength(text, i);
        std::size_t j = i + open;
        std::size_t closeEnd = text.size();
        while (j < text.size()) {
            if (text[j] != '`') {
                ++j;
                continue;
            }
            const std::size_t run = backtickRunLength(text, j);
            if (run == open) {
                closeEnd = j + run;
                break;
            }
            j += run;
        }
        if (i > proseStart) {
            out.push_back({text.substr(proseStart, i - proseStart), false});
        }
        out.push_back({text.substr(i, closeEnd - i), true});
        i = closeEnd;
        proseStart = closeEnd;
    }
    if (proseStart < text.size()) {
        out.push_back({text.substr(proseStart), false});
    }
    return out;
}

std::string rewriteProse(std::string_view prose, const ThoughtKeyResolver& resolve) {
    std::string linked =
        linkPattern().replaceAllWith(prose, [&](const text::RegexMatch& m) -> std::string {
            const auto key = resolve(m.group(2));
            if (!key) {
                return std::string(m.group(0));
            }
            std::string out = "[";
            out += m.group(1);
            out += "](";
            out += AiThoughtLink::thoughtUri(*key);
            out += ")";
            return out;
        });
    return citationPattern().replaceAllWith(linked, [&](const text::RegexMatch& m) {
        const auto key = resolve(m.group(1));
        return key ? "[thought:" + *key + "]" : std::string(m.group(0));
    });
}

bool isNumericKeyBelowOne(std::string_view key) {
    if (key.empty() || key.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return key.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

std::string AiThoughtLink::thoughtUri(std::string_view key) {
    return std::string(kUriPrefix) + text::percentEncodePath(key, /*keepSlash=*/false);
}

std::string AiThoughtLink::rewriteCitations(std::string_view text,
                                            const ThoughtKeyResolver& resolve) {
    if (!hasMarker(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (const auto& segment : splitInlineCode(text)) {
        if (segment.code) {
            out += segment.text;
        } else {
            out += rewriteProse(segment.text, resolve);
        }
    }
    return out;
}

std::vector<std::string> AiThoughtLink::thoughtKeysIn(std::string_view text) {
    std::vector<std::string> keys;
    if (!hasMarker(text)) {
        return keys;
    }
    std::set<std::string, std::less<>> seen;
    const auto add = [&](std::string_view key) {
        if (isNumericKeyBelowOne(key) || seen.contains(key)) {
            return;
        }
        seen.emplace(key);
        keys.emplace_back(key);
    };
    for (const auto& segment : splitInlineCode(text)) {
        if (segment.code) {
            continue;
        }
        for (const auto& m : linkPattern().findAll(segment.text)) {
            add(m.group(2));
        }
        for (const auto& m : citationPattern().findAll(segment.text)) {
            add(m.group(1));
        }
    }
    return keys;
}

std::optional<std::int64_t> parseLocalThoughtKey(std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* first = key.data() + (key.front() == '+' ? 1 : 0);
    const auto result = std::from_chars(first, key.data() + key.size(), value);
    if (result.ec != std::errc() || result.ptr != key.data() + key.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrova::db
