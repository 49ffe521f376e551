/*
 * Builds request lists and leaves carrying them out to the caller; the document is only read. An
 * empty list means there is nothing to do, so callers need no separate error path.
 */
#include "features/thought_editor/code_requests/code_block_requests.h"

#include "document/block_edit_requests.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/code/logic/code_languages.h"

namespace kestrova::thought_editor::code {

std::optional<std::string> storedCodeLanguage(const Block& block) {
    const auto it = block.metadata.find("codeLanguage");
    // A value of another type, such as a number, counts as no stored language.
    if (it == block.metadata.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::vector<RequestPtr> turnIntoCodeBlockRequests(
    const std::optional<DocumentSelection>& selection,
    const std::optional<std::string>& languageArgument) {
    if (!selection)
        return {};
    const std::string& nodeId = selection->extent.nodeId;
    auto change = std::make_shared<ChangeBlockTypeRequest>();
    change->nodeId = nodeId;
    change->kind = BlockKind::Paragraph;
    change->blockType = "code";
    // The type change goes first and the language follows, so the language is meant for a block
    // that is already code.
    std::vector<RequestPtr> requests{change};
    if (languageArgument) {
        const auto language = normalizeCodeLanguage(*languageArgument);
        // A name that fails to normalise and plain both leave just the type change in the list.
        if (language && *language != kPlainLanguage) {
            auto set = std::make_shared<SetCodeBlockLanguageRequest>();
            set->nodeId = nodeId;
            set->language = language;
            requests.push_back(set);
        }
    }
    return requests;
}

std::vector<RequestPtr> setCodeLanguageRequests(const Document& document, std::string_view nodeId,
                                                const std::optional<std::string>& language) {
    const BlockPtr block = document.byId(nodeId);
    // The id may no longer be in the document, so the null check has to come before the kind
    // check.
    if (!block || !block->isCodeBlock())
        return {};
    auto set = std::make_shared<SetCodeBlockLanguageRequest>();
    set->nodeId = std::string(nodeId);
    // Passed on as given, without the normalising done above; none is passed on too and clears the
    // choice back to automatic.
    set->language = language;
    return {set};
}

}  // namespace kestrova::thought_editor::code
