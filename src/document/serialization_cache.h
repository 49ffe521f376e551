// The three stored forms of the open note's document, computed at most once per unchanged
// document. Freshness is decided by identity only (the same document object holding the same
// block objects), so checking costs no serialisation and no text comparison.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

class EditorDocumentSerializationCache {
  public:
    using Serializer = std::function<std::string(const Document&)>;

    EditorDocumentSerializationCache();
    EditorDocumentSerializationCache(Serializer markdown, Serializer json, Serializer plaintext);

    const std::string& markdownFor(const Document& document);
    const std::string& jsonFor(const Document& document);
    const std::string& plaintextFor(const Document& document);
    void invalidate();

  private:
    void checkFresh(const Document& document);
    const std::string& get(const Document& document, std::optional<std::string>& slot,
                           const Serializer& serializer);

    Serializer markdown_;
    Serializer json_;
    Serializer plaintext_;
    const Document* document_ = nullptr;
    std::vector<BlockPtr> blocks_;
    std::optional<std::string> markdownValue_;
    std::optional<std::string> jsonValue_;
    std::optional<std::string> plaintextValue_;
};

// One note version's content as the editor stores it.
struct ThoughtDraftSnapshot {
    std::string title;
    std::string markdown;
    std::string bodyJson;
    std::string bodyFormat = "superdoc";
    std::string plaintext;

    static ThoughtDraftSnapshot fromEditor(std::string title, const Document& document,
                                           EditorDocumentSerializationCache& cache);
};

}  // namespace kestrova::thought_editor
