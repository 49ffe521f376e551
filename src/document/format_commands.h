// The editor's formatting commands: heading level, task, quote, code block (merging a
// multi-block selection into one), divider, lists, inline styles and indent/outdent. Each
// command is built into the edit requests of one batch over the current document and
// selection, so one command is one undo step.
#pragma once

#include <optional>
#include <vector>

#include "document/editor.h"

namespace kestrova::thought_editor {

struct FormatCommand {
    enum class Kind {
        Heading,           // `level` 1..6
        ToggleTask,        //
        ToggleBlockquote,  //
        ToggleCodeBlock,   //
        InsertDivider,     //
        ToggleList,        // `ordered`
        ToggleInline,      // `attribution`: bold, italics or strikethrough
        Indent,            //
        Outdent,           //
    };
    Kind kind = Kind::Heading;
    int level = 1;
    bool ordered = false;
    Attribution attribution;

    static FormatCommand heading(int level) { return {Kind::Heading, level, false, {}}; }
    static FormatCommand of(Kind kind) { return {kind, 1, false, {}}; }
    static FormatCommand list(bool ordered) { return {Kind::ToggleList, 1, ordered, {}}; }
    static FormatCommand inlineStyle(Attribution a) {
        return {Kind::ToggleInline, 1, false, std::move(a)};
    }
};

// The requests of one command (empty when it has nothing to do). A collapsed inline toggle
// changes no text and gives no request: see applyFormatCommand.
std::vector<RequestPtr> formatRequests(const Document& document,
                                       const std::optional<DocumentSelection>& selection,
                                       const FormatCommand& command);

// Runs the command on the editor as one batch. With a collapsed caret an inline toggle flips
// the style of the next typed text instead. Returns whether anything was submitted (Tab falls
// through to the text view when an indent changed nothing).
bool applyFormatCommand(Editor& editor, const FormatCommand& command);

// The text blocks from the selection's base block to its extent block, in document order.
std::vector<BlockPtr> selectedTextBlocks(const Document& document,
                                         const DocumentSelection& selection);

}  // namespace kestrova::thought_editor
