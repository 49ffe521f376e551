/*
 * Keeps the markdown, JSON and plaintext of one document and makes each when it is first asked
 * for. Lookups go through get, which lets checkFresh drop all three once the document object or
 * its list of block pointers differs. This relies on edits putting in new block objects; a block
 * changed in place would go unnoticed.
 */
#include "document/serialization_cache.h"

#include "document/body_json.h"
#include "document/conversions.h"

namespace kestrova::thought_editor {

EditorDocumentSerializationCache::EditorDocumentSerializationCache()
    : EditorDocumentSerializationCache([](const Document& d) { return documentToMarkdown(d); },
                                       [](const Document& d) { return documentToJson(d); },
                                       [](const Document& d) { return documentToPlaintext(d); }) {}

EditorDocumentSerializationCache::EditorDocumentSerializationCache(Serializer markdown,
                                                                   Serializer json,
                                                                   Serializer plaintext)
    : markdown_(std::move(markdown)), json_(std::move(json)), plaintext_(std::move(plaintext)) {}

void EditorDocumentSerializationCache::checkFresh(const Document& document) {
    // Compares pointers, not content. blocks_ shares ownership of the old blocks, so a new block
    // cannot get the address of a freed one and pass for it.
    if (document_ == &document && blocks_ == document.blocks()) {
        return;
    }
    invalidate();
    document_ = &document;
    blocks_ = document.blocks();
}

// The reference points into the slot and lasts until the forms are next dropped. If the serializer
// throws, the slot stays empty and the next call tries again.
const std::string& EditorDocumentSerializationCache::get(const Document& document,
                                                         std::optional<std::string>& slot,
                                                         const Serializer& serializer) {
    checkFresh(document);
    if (!slot) {
        slot = serializer(document);
    }
    return *slot;
}

const std::string& EditorDocumentSerializationCache::markdownFor(const Document& document) {
    return get(document, markdownValue_, markdown_);
}
const std::string& EditorDocumentSerializationCache::jsonFor(const Document& document) {
    return get(document, jsonValue_, json_);
}
const std::string& EditorDocumentSerializationCache::plaintextFor(const Document& document) {
    return get(document, plaintextValue_, plaintext_);
}

void EditorDocumentSerializationCache::invalidate() {
    document_ = nullptr;
    blocks_.clear();
    markdownValue_.reset();
    jsonValue_.reset();
    plaintextValue_.reset();
}

// Copies the strings, so the snapshot outlives later changes to the cache.
ThoughtDraftSnapshot ThoughtDraftSnapshot::fromEditor(std::string title, const Document& document,
                                                      EditorDocumentSerializationCache& cache) {
    ThoughtDraftSnapshot s;
    s.title = std::move(title);
    s.markdown = cache.markdownFor(document);
    s.bodyJson = cache.jsonFor(document);
    s.plaintext = cache.plaintextFor(document);
    return s;
}

}  // namespace kestrova::thought_editor
