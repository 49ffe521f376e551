#include "db/tables/ai_thought_link.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/regex.h"

namespace kestrova::db {
namespace {

constexpr std::string_view kCitationMarker = "thought:";
constexpr std::string_view kUriPrefix = "kestrova://thought/";

// Digits are ASCII on purpose: a key is a database id, never Unicode digits.
#define KESTROVA_THOUGHT_KEY "(?:[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}|[0-9]+)"

// Group 1 is the label, which may span lines but holds no "]", and group 2 is the key. The pattern
// is compiled on first use and kept, like the others below.
const text::Regex& linkPattern() {
    static const text::Regex re(R"(\[([^\]]+)\]\(kestrova://thought/()" KESTROVA_THOUGHT_KEY
                                R"()\))");
    return re;
}

const text::Regex& citationPattern() {
    static const text::Regex re(R"(\[thought:()" KESTROVA_THOUGHT_KEY R"()\])");
    return re;
}

// Both keys are captured so that the caller can compare them. Only spaces and tabs may stand
// between the two, so citations on separate lines are not a pair.
const text::Regex& adjacentCitationPattern() {
    static const text::Regex re(R"(\[thought:()" KESTROVA_THOUGHT_KEY
                                R"()\][ \t]+\[thought:()" KESTROVA_THOUGHT_KEY R"()\])");
    return re;
}

const text::Regex& keyPattern() {
    static const text::Regex re("^" KESTROVA_THOUGHT_KEY "$");
    return re;
}

const text::Regex& whitespaceRun() {
    static const text::Regex re(R"(\s+)");
    return re;
}

// Puts a backslash before each character with a meaning in a pattern: "a.b" becomes "a\.b", whose
// dot matches a dot and nothing else.
std::string escapeForPattern(std::string_view literal) {
    std::string out;
    for (const char c : literal) {
        if (std::string_view(R"(\^$.|?*+()[]{}-/)").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

struct WebPatterns {
    text::Regex url;
    text::Regex markdown;
};

// In the key the UUID form is tried before the digits. For a bare address ending in 12345678-...,
// digits first would stop after 12345678 and leave the rest behind as text.
WebPatterns compileWebPatterns(std::string_view domain) {
    const std::string d = escapeForPattern(domain);
    const text::RegexOptions insensitive{.caseInsensitive = true};
    return WebPatterns{
        text::Regex(R"(https?://(?:www\.)?)" + d + "/thought/(" KESTROVA_THOUGHT_KEY ")",
                    insensitive),
        text::Regex(
            R"(\[[^\]\n]*\]\(https?://(?:www\.)?)" + d + "/thought/(" KESTROVA_THOUGHT_KEY R"()\))",
            insensitive)};
}

// The product's domain is compiled once; another one (tests) each time it is asked for.
WebPatterns webPatterns(std::string_view domain) {
    static const WebPatterns product = compileWebPatterns(kProductWebDomain);
    return domain == kProductWebDomain ? product : compileWebPatterns(domain);
}

#undef KESTROVA_THOUGHT_KEY

// A cheap test that spares text without references the regex passes. It is case-sensitive, as are
// the citation and link patterns.
bool hasMarker(std::string_view text) {
    return text.find(kCitationMarker) != std::string_view::npos ||
           text.find(kUriPrefix) != std::string_view::npos;
}

std::size_t backtickRunLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '`') {
        ++end;
    }
    return end - at;
}

// True for "0" or "000". A UUID, or a number too large for 64 bits, does not parse as a local key
// and so gives false.
bool isLocalKeyBelowOne(std::string_view key) {
    const auto value = parseLocalThoughtKey(key);
    return value && *value < 1;
}

// The last start of `marker` at or before `limit`, or npos.
std::size_t lastStartAtOrBefore(std::string_view text, std::string_view marker, std::size_t limit) {
    return text.rfind(marker, limit);
}

}  // namespace

// Copies code spans verbatim and passes the stretches between them to `transform` in text order.
// For "a `b` c" it transforms "a ", copies "`b`" and transforms " c". Each stretch is seen alone,
// so no match can reach across a code span, and an empty stretch causes no call.
std::string AiThoughtLink::mapOutsideCode(
    std::string_view text, const std::function<std::string(std::string_view)>& transform) {
    std::string out;
    out.reserve(text.size());
    std::size_t proseStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '`') {
            ++i;
            continue;
        }
        const std::size_t open = backtickRunLength(text, i);
        std::size_t j = i + open;
        // Stays at the end of the text when no closing run turns up, so everything after an
        // unclosed backtick run counts as code.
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
            // A run of another length is part of the code and is skipped whole: in "``a`b``" the
            // single backtick does not close the span.
            j += run;
        }
        if (i > proseStart) {
            out += transform(text.substr(proseStart, i - proseStart));
        }
        out += text.substr(i, closeEnd - i);
        i = closeEnd;
        proseStart = closeEnd;
    }
    if (proseStart < text.size()) {
        out += transform(text.substr(proseStart));
    }
    return out;
}

// An odd number of backslashes escapes the character and an even number are escaped backslashes
// themselves: one before "[" gives true, two give false. The loop condition keeps the index from
// going below the start of the text.
bool AiThoughtLink::isEscapedAt(std::string_view text, std::size_t index) {
    std::size_t slashes = 0;
    while (index > slashes && text[index - slashes - 1] == '\\') {
        ++slashes;
    }
    return slashes % 2 == 1;
}

// Tells a citation of its own from one that is part of other markup. Offsets in `match` refer to
// `stretch`, so both must come from the same string.
bool AiThoughtLink::isStandaloneCitation(std::string_view stretch, const text::RegexMatch& match) {
    const std::size_t start = match.start();
    const std::size_t end = match.end();
    const std::size_t open = lastStartAtOrBefore(stretch, "[[", start);
    const std::size_t close = lastStartAtOrBefore(stretch, "]]", start);
    // The nearest "[[" before the citation has no "]]" after it, so the citation lies inside a
    // wiki link. In "[[a|1]] [thought:2]" the "[[" is at 0 and the "]]" at 5, so the link is
    // closed and the test passes on.
    if (open != std::string_view::npos && (close == std::string_view::npos || open > close)) {
        return false;
    }
    if (isEscapedAt(stretch, start)) {
        return false;
    }
    if (start > 0 && stretch[start - 1] == '[') {
        return false;
    }
    // A following "(" makes the brackets the label of a Markdown link, and a following "]" means
    // that they sit inside another pair.
    return !(end < stretch.size() && (stretch[end] == ']' || stretch[end] == '('));
}

// Makes a label fit between "[[" and "|": a bar or square bracket in it would end the label or the
// link early. "a | b [c]" becomes "a · b (c)", and a label of nothing but whitespace becomes
// "Thought".
std::string AiThoughtLink::cleanLabel(std::string_view label) {
    std::string collapsed = whitespaceRun().replaceAll(label, " ");
    const auto first = collapsed.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "Thought";
    }
    collapsed = collapsed.substr(first, collapsed.find_last_not_of(' ') - first + 1);
    std::string out;
    for (const char c : collapsed) {
        if (c == '|') {
            out += "·";
        } else if (c == '[') {
            out += '(';
        } else if (c == ']') {
            out += ')';
        } else {
            out += c;
        }
    }
    return out;
}

// Turns links and citations into [[label|key]]. With 42 labelled "Idea", [thought:42] becomes
// [[Idea|42]]. An unknown key 7 becomes [[Thought|7]] when ids are hidden and [[[thought:7]|7]]
// otherwise.
std::string AiThoughtLink::labelCitations(std::string_view text,
                                          const std::map<std::string, std::string>& thoughtLabels,
                                          bool hideUnresolvedIds) {
    if (!hasMarker(text)) {
        return std::string(text);
    }
    return mapOutsideCode(text, [&](std::string_view stretch) {
        const std::string linked =
            linkPattern().replaceAllWith(stretch, [](const text::RegexMatch& m) {
                const std::string label = whitespaceRun().replaceAll(m.group(1), " ");
                const bool blank = label.find_first_not_of(' ') == std::string::npos;
                if (blank || m.group(2).empty()) {
                    return std::string(m.group(0));
                }
                return "[[" + cleanLabel(label) + "|" + std::string(m.group(2)) + "]]";
            });
        return citationPattern().replaceAllWith(linked, [&](const text::RegexMatch& m) {
            // Also keeps this pass from changing a citation inside a wiki link, including those
            // the link pass has just made.
            if (!isStandaloneCitation(linked, m)) {
                return std::string(m.group(0));
            }
            const std::string key(m.group(1));
            if (const auto it = thoughtLabels.find(key); it != thoughtLabels.end()) {
                return "[[" + cleanLabel(it->second) + "|" + key + "]]";
            }
            if (hideUnresolvedIds) {
                return "[[Thought|" + key + "]]";
            }
            return "[[[thought:" + key + "]|" + key + "]]";
        });
    });
}

// Replaces the keys and keeps the spelling of each reference. When `resolve` gives nothing for a
// key, that reference stays as it was. There is no standalone test here, so a citation that is
// escaped or inside a wiki link has its key replaced too.
std::string AiThoughtLink::rewriteCitations(std::string_view text,
                                            const ThoughtKeyResolver& resolve) {
    if (!hasMarker(text)) {
        return std::string(text);
    }
    return mapOutsideCode(text, [&](std::string_view stretch) {
        const std::string linked =
            linkPattern().replaceAllWith(stretch, [&](const text::RegexMatch& m) -> std::string {
                const auto key = resolve(m.group(2));
                if (!key) {
                    return std::string(m.group(0));
                }
                return "[" + std::string(m.group(1)) + "](" + thoughtUri(*key) + ")";
            });
        return citationPattern().replaceAllWith(linked, [&](const text::RegexMatch& m) {
            const auto key = resolve(m.group(1));
            return key ? "[thought:" + *key + "]" : std::string(m.group(0));
        });
    });
}

// Turns labelled citations into Markdown links and drops those without a label. If 9 has none,
// "Text [thought:9]." becomes "Text.". Citations that are not standalone are copied along with the
// text around them.
std::string AiThoughtLink::citationsToLinks(std::string_view text,
                                            const std::map<std::string, std::string>& labels) {
    if (text.find(kCitationMarker) == std::string_view::npos) {
        return std::string(text);
    }
    return mapOutsideCode(text, [&](std::string_view stretch) {
        std::string out;
        std::size_t copied = 0;
        for (const auto& m : citationPattern().findAll(stretch)) {
            if (!isStandaloneCitation(stretch, m)) {
                continue;
            }
            const std::string key(m.group(1));
            const auto it = labels.find(key);
            std::size_t upTo = m.start();
            if (it == labels.end()) {
                // Takes the spaces before a dropped citation with it. Stopping at `copied` keeps
                // the cut from reaching back into text that is already written out.
                while (upTo > copied && stretch[upTo - 1] == ' ') {
                    --upTo;
                }
            }
            out += stretch.substr(copied, upTo - copied);
            if (it != labels.end()) {
                std::string label = cleanLabel(it->second);
                std::string dashed;
                for (std::size_t at = 0; at < label.size();) {
                    // The middle dot that cleanLabel puts in for "|" is two bytes in UTF-8, hence
                    // the step of 2. Other bytes are copied one at a time, which leaves longer
                    // characters whole.
                    if (label.compare(at, 2, "·") == 0) {
                        dashed += '-';
                        at += 2;
                    } else {
                        dashed += label[at++];
                    }
                }
                out += "[" + dashed + "](" + thoughtUri(key) + ")";
            }
            copied = m.end();
        }
        out += stretch.substr(copied);
        return out;
    });
}

// Domain and text are compared in lower case because the web patterns ignore case as well.
std::string AiThoughtLink::citeWebLinks(std::string_view text, std::string_view domain) {
    const std::string needle = text::toLower(domain) + "/thought/";
    if (text::toLower(text).find(needle) == std::string::npos) {
        return std::string(text);
    }
    const WebPatterns web = webPatterns(domain);
    return mapOutsideCode(text, [&](std::string_view stretch) {
        const auto toCitation = [](const text::RegexMatch& m) {
            return "[thought:" + std::string(m.group(1)) + "]";
        };
        // Markdown links have to go first. The bare-address pattern would otherwise match inside
        // the parentheses and leave "[label]([thought:5])".
        std::string out = web.markdown.replaceAllWith(stretch, toCitation);
        out = web.url.replaceAllWith(out, toCitation);
        // Matches do not overlap, so one pass over three equal citations in a row merges the first
        // two and leaves a pair for the next pass. Each merge shortens the text, so the loop ends.
        for (;;) {
            bool changed = false;
            std::string next =
                adjacentCitationPattern().replaceAllWith(out, [&](const text::RegexMatch& m) {
                    if (m.group(1) != m.group(2)) {
                        return std::string(m.group(0));
                    }
                    changed = true;
                    return "[thought:" + std::string(m.group(1)) + "]";
                });
            out = std::move(next);
            if (!changed) {
                return out;
            }
        }
    });
}

// Lists each key once, in the order of first appearance, without local ids below 1. Keys are
// compared as text, so "7" and "07" are two keys.
std::vector<std::string> AiThoughtLink::thoughtKeysIn(std::string_view text) {
    std::vector<std::string> keys;
    if (!hasMarker(text)) {
        return keys;
    }
    std::set<std::string, std::less<>> seen;
    // Used here just to walk the text outside code; the string it builds is thrown away.
    mapOutsideCode(text, [&](std::string_view stretch) {
        std::vector<std::pair<std::size_t, std::string>> found;
        for (const auto& m : linkPattern().findAll(stretch)) {
            found.emplace_back(m.start(), std::string(m.group(2)));
        }
        for (const auto& m : citationPattern().findAll(stretch)) {
            if (isStandaloneCitation(stretch, m)) {
                found.emplace_back(m.start(), std::string(m.group(1)));
            }
        }
        // Links and citations were collected in separate passes, so sorting by start brings them
        // back into text order within the stretch.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [at, key] : found) {
            // `seen` takes a copy of the key, so the original can then be moved into the result.
            if (!isLocalKeyBelowOne(key) && seen.insert(key).second) {
                keys.push_back(std::move(key));
            }
        }
        return std::string();
    });
    return keys;
}

std::set<std::string> AiThoughtLink::thoughtKeySet(std::string_view text) {
    const std::vector<std::string> keys = thoughtKeysIn(text);
    return {keys.begin(), keys.end()};
}

std::string AiThoughtLink::thoughtUri(std::string_view key) {
    return std::string(kUriPrefix) + text::percentEncodePath(key, /*keepSlash=*/false);
}

std::optional<std::string> AiThoughtLink::keyFromUri(std::string_view uri) {
    if (!uri.starts_with(kUriPrefix)) {
        return std::nullopt;
    }
    const std::string_view segment = uri.substr(kUriPrefix.size());
    if (segment.empty() || segment.find_first_of("/?#") != std::string_view::npos ||
        !keyPattern().search(segment) || isLocalKeyBelowOne(segment)) {
        return std::nullopt;
    }
    return std::string(segment);
}

// Takes an optional sign and ASCII digits with nothing around them: "+42" gives 42 and "-3" gives
// -3, while "", "+", "4a" and a UUID give nullopt.
std::optional<std::int64_t> parseLocalThoughtKey(std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // std::from_chars reads a minus sign but not a plus sign, so the plus is stepped over. `key`
    // is not empty here, because the check above found digits in it.
    const char* first = key.data() + (key.front() == '+' ? 1 : 0);
    const auto result = std::from_chars(first, key.data() + key.size(), value);
    // A number beyond 64 bits, such as 9223372036854775808, is reported as an error and gives
    // nullopt, not a clipped value.
    if (result.ec != std::errc() || result.ptr != key.data() + key.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrova::db
