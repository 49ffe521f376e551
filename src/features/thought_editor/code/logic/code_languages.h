// The languages a code block offers: the menu table (id and label), the names accepted for
// them as text (aliases), and the label of the language chip.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::thought_editor::code {

struct CodeLanguageOption {
    std::string_view id;
    std::string_view label;
};

// The 20 languages in menu order.
const std::vector<CodeLanguageOption>& codeLanguageOptions();

inline constexpr std::string_view kPlainLanguage = "plain";         // no colouring
inline constexpr std::string_view kAutoLanguageValue = "__auto__";  // menu value: detect
inline constexpr std::string_view kPlainLabel = "Plain text";
inline constexpr std::string_view kAutoLabel = "Auto";

bool isKnownCodeLanguage(std::string_view id);
// The table label of an id, or none.
std::optional<std::string_view> codeLanguageLabel(std::string_view id);

// A language name typed or pasted as text: trimmed and lower-cased; an alias gives its id,
// "plain" stays, a listed id is returned; empty or anything else is none.
std::optional<std::string> normalizeCodeLanguage(std::string_view name);

// The chip's text: "Plain text" for "plain"; the label of a stored language (its raw id when not
// listed); with none stored "Auto", or "Auto · <label>" once a listed language was detected.
std::string codeLanguageChipLabel(const std::optional<std::string>& stored,
                                  const std::optional<std::string>& detected);

// The menu's value for a stored language: the language, or "__auto__" without one; and back.
std::string codeLanguageMenuValue(const std::optional<std::string>& stored);
std::optional<std::string> storedLanguageForMenuValue(std::string_view value);

}  // namespace kestrova::thought_editor::code
