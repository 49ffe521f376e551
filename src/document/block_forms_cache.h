// The stored forms of a document (markdown, body JSON, plain text) written from pieces kept per
// block object. A block object never changes once made (an edit replaces it), so saving a long
// note that changed in one paragraph converts that paragraph and joins the kept pieces of the
// rest. The result is byte for byte what documentToMarkdown, documentToJson and
// documentToPlaintext give. Thread-safe: one conversion runs at a time.
// The pieces are kept in the order of the last document: an edit keeps most blocks where they
// were, so the blocks before and after the changed run are matched by position, and only that
// run is looked up by object.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

struct DocumentForms {
    std::string markdown;
    std::string bodyJson;
    std::string plaintext;
};

class BlockFormsCache {
  public:
    // Throws SerializationError as documentToJson does (the next conversion then starts afresh).
    DocumentForms convert(const Document& document);
    // Pieces written afresh by the last conversion (for tests and benchmarks).
    std::size_t lastWritten() const;

  private:
    // A block's three pieces in one allocation: a long note has hundreds of thousands of
    // blocks, and three strings each (with the plain text mostly a copy of the markdown) held
    // five times the note's size.
    struct Pieces {
        BlockPtr block;    // holds the object, so its address is never reused while kept
        std::string text;  // the markdown, the ops, then the plain text unless it is the markdown
        std::uint32_t opsAt = 0;
        std::uint32_t plainAt = 0;
        bool hasMarkdown = false;
        bool plainIsMarkdown = false;

        std::string_view markdown() const { return std::string_view(text).substr(0, opsAt); }
        std::string_view ops() const {
            return std::string_view(text).substr(opsAt, plainAt - opsAt);
        }
        std::string_view plaintext() const {
            return plainIsMarkdown ? markdown() : std::string_view(text).substr(plainAt);
        }
    };
    static Pieces piecesOf(const BlockPtr& block);

    mutable std::mutex mutex_;
    std::vector<Pieces> pieces_;  // one per block of the last document, in its order
    std::size_t lastWritten_ = 0;
};

}  // namespace kestrova::thought_editor
