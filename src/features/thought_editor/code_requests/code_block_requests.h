// Edit requests of code blocks: turning the caret's block into a code block with an optional
// language given as text, and storing a chosen language only while the block is still code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/editor.h"

namespace kestrova::thought_editor::code {

// The block's stored language ("codeLanguage" when it is text), or none (automatic).
std::optional<std::string> storedCodeLanguage(const Block& block);

// The caret's block (the selection's extent) becomes a code block; a language argument whose
// normalised form is a listed language is stored with it ("plain" or an unknown name is not).
// No selection gives no requests.
std::vector<RequestPtr> turnIntoCodeBlockRequests(
    const std::optional<DocumentSelection>& selection,
    const std::optional<std::string>& languageArgument = std::nullopt);

// Storing a language from the chip's menu (none = automatic): one request while the node is a
// paragraph whose block type is still "code", else nothing (the block changed meanwhile).
std::vector<RequestPtr> setCodeLanguageRequests(const Document& document, std::string_view nodeId,
                                                const std::optional<std::string>& language);

}  // namespace kestrova::thought_editor::code
