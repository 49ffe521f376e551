// An editor over a few blocks with the note handlers installed, a way to place the caret, and
// short request builders, for the tests of the edit requests, commands and key actions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "doc_helpers.h"
#include "document/block_edit_requests.h"
#include "document/note_edit_commands.h"

namespace kestrova::thought_editor::testing {

template <typename R, typename F>
RequestPtr request(F fill) {
    auto r = std::make_shared<R>();
    fill(*r);
    return r;
}

struct EditFixture {
    explicit EditFixture(std::vector<BlockPtr> blocks) : editor(Document(std::move(blocks))) {
        installNoteEditHandlers(editor);
        editor.addListener([this](const auto& events) { batches.push_back(events); });
    }
    const BlockPtr& at(std::size_t i) const { return editor.document().at(i); }
    std::string id(std::size_t i) const { return at(i)->id; }
    void select(std::size_t a, std::size_t offA, std::size_t b, std::size_t offB) {
        editor.execute(request<ChangeSelectionRequest>([&](ChangeSelectionRequest& r) {
            r.selection = DocumentSelection{{id(a), offA}, {id(b), offB}};
        }));
        batches.clear();
    }
    void caret(std::size_t i, std::size_t off) { select(i, off, i, off); }
    DocumentPosition caretPosition() const { return editor.selection()->extent; }
    std::vector<std::string> shape() const { return describe(editor.document()); }
    // The caret as (block index, offset).
    std::pair<std::size_t, std::size_t> caretAt() const {
        const auto& p = editor.selection()->extent;
        return {*editor.document().indexOf(p.nodeId), p.offset};
    }

    Editor editor;
    std::vector<std::vector<ChangeEvent>> batches;
};

inline BlockPtr rule() {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::HorizontalRule;
    b->metadata["blockType"] = "horizontalRule";
    return b;
}

inline BlockPtr image() {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::Image;
    b->url = "https://example.com/a.png";
    return b;
}

inline BlockPtr listItem(std::string_view text, bool ordered = false, int indent = 0) {
    return makeListItem(AttributedText::fromUtf8(text), ordered, indent);
}

// Shape strings of the common kinds.
inline std::string P(const std::string& text, const std::string& type = "paragraph") {
    return "P {\"blockType\":\"" + type + "\"} '" + text + "'";
}

}  // namespace kestrova::thought_editor::testing
