/*
 * Turns a draft's markdown into the fields of a new note and lets the thoughts repository create
 * it, giving back the id it returns.
 */
#include "features/ai/chat/presentation/send/ai_chat_thought_drafts.h"

#include "document/body_json.h"
#include "features/ai/chat/services/ai_markdown_to_document.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai {

Task<std::int64_t> AiRepositoryDraftPersistence::createThought(std::string markdown,
                                                               std::optional<std::int64_t> riverId,
                                                               std::string title) {
    // The local copy keeps the repository alive across the wait below, even if this object goes
    // away meanwhile.
    auto thoughts = thoughts_;
    notes::NewThoughtFields fields;
    // Formula cells exist only in the JSON form: the markdown alone would read them back as text.
    const thought_editor::Document document = aiMarkdownToDocument(markdown);
    if (documentHasFormulaCells(document)) {
        fields.bodyJson = thought_editor::documentToJson(document);
    }
    // The markdown is moved only now, since the parse above reads it.
    fields.body = std::move(markdown);
    fields.riverId = riverId;
    auto creating = thoughts->create(std::move(title), std::move(fields));
    co_return co_await std::move(creating);
}

}  // namespace kestrova::ai
