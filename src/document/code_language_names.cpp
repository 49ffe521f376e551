/*
 * A scan of a constant table maps an alias to a language id by exact comparison. A name absent
 * from the left column gives nullopt, even a valid id such as "python", so the caller has to
 * accept ids itself.
 */
#include "document/code_language_names.h"

#include <utility>

namespace kestrova::thought_editor {
namespace {

// The views point at string literals, so a returned id stays valid. The lookup does not chain: a
// right-hand name is the final id.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"js", "javascript"},   {"jsx", "javascript"}, {"node", "javascript"}, {"ts", "typescript"},
    {"tsx", "typescript"},  {"py", "python"},      {"python3", "python"},  {"kt", "kotlin"},
    {"c", "cpp"},           {"c++", "cpp"},        {"h", "cpp"},           {"hpp", "cpp"},
    {"objc", "cpp"},        {"csharp", "cs"},      {"c#", "cs"},           {"golang", "go"},
    {"rs", "rust"},         {"rb", "ruby"},        {"html", "xml"},        {"xhtml", "xml"},
    {"svg", "xml"},         {"scss", "css"},       {"sh", "bash"},         {"shell", "bash"},
    {"zsh", "bash"},        {"console", "bash"},   {"yml", "yaml"},        {"md", "markdown"},
    {"plaintext", "plain"}, {"text", "plain"},     {"txt", "plain"},       {"none", "plain"},
};

}  // namespace

std::optional<std::string_view> codeLanguageForAlias(std::string_view lowered) {
    for (const auto& [alias, id] : kAliases) {
        if (alias == lowered) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace kestrova::thought_editor
