// The other names a code block's language goes by ("js", "py", "sh", "text"...), shared by what
// reads stored bodies and by the language menu, so both turn an alias into the same id.
#pragma once

#include <optional>
#include <string_view>

namespace kestrova::thought_editor {

// The language id an already trimmed and lower-cased alias stands for ("plain" for the names of
// plain text); none when `lowered` is no alias.
std::optional<std::string_view> codeLanguageForAlias(std::string_view lowered);

}  // namespace kestrova::thought_editor
