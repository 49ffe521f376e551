// The structural edit requests a live text view sends: split a block (Enter), merge at a block
// edge (Backspace at its start, Delete at its end), delete a range, soft line break, indent and
// outdent, set a task's indent, toggle one inline style over a range, change a block's type and
// insert a block at the caret. The editor's default handlers turn each into a command; each is
// one edit of the document and, sent alone, one undo step.
#pragma once

#include <string>

#include "document/editor.h"

namespace kestrova::thought_editor {

// Deepest indent of list items, tasks and paragraphs.
inline constexpr int kMaxBlockIndent = 6;

// Enter: the block is cut at the position and the part after it becomes a new block after it
// (see SplitBlockCommand for which kind the new block has). On a non-text block, an empty
// paragraph goes before (offset 0) or after (offset 1) it.
struct SplitBlockRequest : EditRequest {
    DocumentPosition position;
    // Split at the caret as it stands when the request runs (after earlier requests of the
    // same batch, such as deleting a selection); `position` is then ignored.
    bool atCaret = false;
};
// Backspace at offset 0: the block's text joins the end of the block before it.
struct MergeBackwardRequest : EditRequest {
    std::string nodeId;
};
// Delete at the end of the text: the next block's text joins this one.
struct MergeForwardRequest : EditRequest {
    std::string nodeId;
};
// A range delete (either order); the caret lands where the range collapsed.
struct DeleteContentRequest : EditRequest {
    DocumentPosition start;
    DocumentPosition end;
};
// Shift+Enter: a line break inside the block (stored as U+2028 in body JSON).
struct InsertSoftLineBreakRequest : EditRequest {
    DocumentPosition position;
    bool atCaret = false;  // as for SplitBlockRequest
};
// One level deeper / shallower (list items, tasks, paragraphs; 0..kMaxBlockIndent).
struct IndentBlockRequest : EditRequest {
    std::string nodeId;
};
struct OutdentBlockRequest : EditRequest {
    std::string nodeId;
};
// A task's indent, clamped to 0..kMaxBlockIndent.
struct SetTaskIndentRequest : EditRequest {
    std::string nodeId;
    int indent = 0;
};
// Removes the style when every character of the range carries it, else adds it to the range.
struct ToggleAttributionRequest : EditRequest {
    DocumentSelection range;
    Attribution attribution;
};
// What a text block becomes, keeping its id and text:
// - Paragraph with `blockType` "paragraph" (also when empty), "header1".."header6",
//   "blockquote" or "code"; a task or list item loses its task or list fields;
// - Task: an open task (a task stays as it is);
// - ListItem: a list item of `ordered`, indent 0, without the old metadata.
// Non-text blocks are left alone.
struct ChangeBlockTypeRequest : EditRequest {
    std::string nodeId;
    BlockKind kind = BlockKind::Paragraph;
    std::string blockType = "paragraph";
    bool ordered = false;
};
// Inserts a (non-text) block at the caret: an empty text block is replaced by it, a caret at
// the start puts it before the block, elsewhere the text block is split around it. The caret
// goes to the text after it (a new empty paragraph when none follows).
struct InsertBlockAtCaretRequest : EditRequest {
    BlockPtr block;
};

// Enter at a position, for commands that build on it.
class SplitBlockCommand : public EditCommand {
  public:
    explicit SplitBlockCommand(DocumentPosition position) : position_(std::move(position)) {}
    void execute(EditContext& context) override;

  private:
    DocumentPosition position_;
};

// The handlers of the requests above, in the order the default list holds them.
std::vector<RequestHandler> blockEditRequestHandlers();

}  // namespace kestrova::thought_editor
