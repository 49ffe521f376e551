/*
 * Holds the language table and translates between ids, labels, typed names and menu values. Label
 * lookup, the known-language test, name normalising and the chip text all read the one table.
 * "plain" and the automatic choice are not in it, so the functions that accept them handle them
 * separately.
 */
#include "features/thought_editor/code/logic/code_languages.h"

#include <algorithm>
#include <utility>

#include "document/code_language_names.h"

namespace kestrova::thought_editor::code {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// The order matters beyond the menu: detection scans in it and gives ties to the earlier entry.
// The views point at string literals, so they stay valid for the whole run.
const std::vector<CodeLanguageOption>& codeLanguageOptions() {
    static const std::vector<CodeLanguageOption> kOptions{
        {"dart", "Dart"},
        {"javascript", "JavaScript"},
        {"typescript", "TypeScript"},
        {"python", "Python"},
        {"java", "Java"},
        {"kotlin", "Kotlin"},
        {"swift", "Swift"},
        {"cpp", "C/C++"},
        {"cs", "C#"},
        {"go", "Go"},
        {"rust", "Rust"},
        {"ruby", "Ruby"},
        {"php", "PHP"},
        {"xml", "HTML/XML"},
        {"css", "CSS"},
        {"json", "JSON"},
        {"yaml", "YAML"},
        {"bash", "Shell"},
        {"sql", "SQL"},
        {"markdown", "Markdown"},
    };
    return kOptions;
}

// False for "plain", which has no table entry.
bool isKnownCodeLanguage(std::string_view id) {
    return codeLanguageLabel(id).has_value();
}

// The match is exact and case-sensitive: "sql" gives "SQL", while "SQL" gives none.
std::optional<std::string_view> codeLanguageLabel(std::string_view id) {
    for (const auto& o : codeLanguageOptions())
        if (o.id == id)
            return o.label;
    return std::nullopt;
}

std::optional<std::string> normalizeCodeLanguage(std::string_view name) {
    while (!name.empty() && isSpace(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isSpace(name.back()))
        name.remove_suffix(1);
    std::string lower(name);
    // The unsigned char parameter keeps bytes above 0x7F from reaching std::tolower as negative
    // values, which is undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty())
        return std::nullopt;
    // Aliases are tried first, so an alias spelled like a listed id would win. " C++ " is looked
    // up here as "c++".
    if (const auto id = codeLanguageForAlias(lower))
        return std::string(*id);
    if (lower == kPlainLanguage || isKnownCodeLanguage(lower))
        return lower;
    return std::nullopt;
}

std::string codeLanguageChipLabel(const std::optional<std::string>& stored,
                                  const std::optional<std::string>& detected) {
    if (stored) {
        // Tested before the table, where the lookup would fail and show the raw id "plain".
        if (*stored == kPlainLanguage)
            return std::string(kPlainLabel);
        return std::string(codeLanguageLabel(*stored).value_or(*stored));
    }
    // A detected "python" reads "Auto · Python"; an unlisted id falls through to plain "Auto".
    if (detected)
        if (auto label = codeLanguageLabel(*detected))
            return std::string(kAutoLabel) + " · " + std::string(*label);
    return std::string(kAutoLabel);
}

std::string codeLanguageMenuValue(const std::optional<std::string>& stored) {
    return stored ? *stored : std::string(kAutoLanguageValue);
}

// Values other than the automatic one are passed on unchecked, "plain" included.
std::optional<std::string> storedLanguageForMenuValue(std::string_view value) {
    if (value == kAutoLanguageValue)
        return std::nullopt;
    return std::string(value);
}

}  // namespace kestrova::thought_editor::code
