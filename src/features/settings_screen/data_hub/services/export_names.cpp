/*
 * Turns free note and folder text into names that can stand as one path segment, then keeps those
 * names apart within a folder. A title or preview is first sanitised, then cut to the length limit
 * with room left for an id. ExportNameSet takes the result and adds a number when its case-folded
 * form is already in use. Lengths are counted in UTF-16 units although the strings are UTF-8, so
 * cuts go through the offset conversion.
 */
#include "features/settings_screen/data_hub/services/export_names.h"

#include <algorithm>
#include <string>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::settings_data {
namespace {

bool isPathBreaking(char c) {
    switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
            return true;
        default:
            return false;
    }
}

// Dots and hyphens are taken in any mixture, so "-.notes.-" gives "notes" and ".." gives an empty
// string. Inner ones stay, as in "v1.2".
std::string_view stripDotsAndHyphens(std::string_view s) {
    while (!s.empty() && (s.front() == '.' || s.front() == '-')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == '.' || s.back() == '-')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

// For example, "a: b, c's" becomes "a--b,-c's", then "a-b,-c's" and finally "a-b-cs". Bytes that
// do not decode as UTF-8 are copied unchanged.
std::string sanitizeExportName(std::string_view name) {
    // Apostrophes and commas go only after hyphens were merged, so "a-,-b" keeps two hyphens.
    std::string hyphened;
    hyphened.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto cp = text::decodeUtf8At(name, i);
        if (cp.size == 1 && isPathBreaking(name[i])) {
            hyphened += '-';
        } else if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            hyphened += '-';  // runs merge below with the other hyphens
        } else {
            hyphened.append(name.substr(i, cp.size));
        }
        i += cp.size;
    }
    std::string collapsed;
    collapsed.reserve(hyphened.size());
    for (char c : hyphened) {
        if (c == '-' && !collapsed.empty() && collapsed.back() == '-') {
            continue;
        }
        collapsed += c;
    }
    std::string dropped;
    dropped.reserve(collapsed.size());
    for (char c : collapsed) {
        if (c != '\'' && c != ',') {
            dropped += c;
        }
    }
    return std::string(stripDotsAndHyphens(text::trim(dropped)));
}

std::string cutExportName(std::string_view text, std::size_t length) {
    if (text::utf16Length(text) <= length) {
        return std::string(text);
    }
    return std::string(text.substr(0, text::utf16ToUtf8Offset(text, length)));
}

std::string noteExportBaseName(const ExportNameSource& note, bool includeNameIds) {
    std::string raw = "untitled";
    if (note.title && !text::trim(*note.title).empty()) {
        raw = std::string(text::trim(*note.title));
    } else if (note.preview && !text::trim(*note.preview).empty()) {
        raw = std::string(text::trim(*note.preview));
    }
    std::string base = sanitizeExportName(raw);
    if (base.empty()) {
        base = "untitled";
    }
    if (!includeNameIds) {
        return cutExportName(base, kMaxExportNameLength);
    }
    const std::string suffix =
        "-" + (note.syncId && !note.syncId->empty() ? *note.syncId : std::to_string(note.id));
    const std::size_t suffixLength = text::utf16Length(suffix);
    std::size_t room =
        suffixLength >= kMaxExportNameLength ? 0 : kMaxExportNameLength - suffixLength;
    // A 36-character id makes a suffix of 37 and leaves 123 units for the name. At least 16 units
    // are kept for it, even when a very long id then takes the whole past the limit.
    room = std::max<std::size_t>(room, 16);
    return cutExportName(base, room) + suffix;
}

std::string suffixedExportName(std::string_view name, std::string_view suffix) {
    const std::size_t suffixLength = text::utf16Length(suffix) + 1;
    // With a 160-unit name and the suffix "2", suffixLength is 2 with the hyphen, so the name is
    // cut to 158. The first test keeps the unsigned subtraction from wrapping.
    if (suffixLength < kMaxExportNameLength &&
        text::utf16Length(name) > kMaxExportNameLength - suffixLength) {
        return cutExportName(name, kMaxExportNameLength - suffixLength) + "-" + std::string(suffix);
    }
    return std::string(name) + "-" + std::string(suffix);
}

bool ExportNameSet::contains(std::string_view name) const {
    return folded_.contains(text::foldCase(name));
}

// `foldedName` must be the folded form of `name`, since it is what gets recorded. If it is taken,
// the other overload finds the same clash and starts numbering.
std::string ExportNameSet::claim(const std::string& name, std::string foldedName) {
    if (!folded_.contains(foldedName)) {
        folded_.insert(std::move(foldedName));
        return name;
    }
    return claim(name);
}

std::string ExportNameSet::claim(const std::string& name) {
    std::string chosen = name;
    for (int n = 2; contains(chosen); ++n) {
        // Built from the original name each time, so a third "Plan" becomes "Plan-3" and not
        // "Plan-2-3".
        chosen = suffixedExportName(name, std::to_string(n));
    }
    folded_.insert(text::foldCase(chosen));
    return chosen;
}

}  // namespace kestrova::settings_data
