// The editing rules of the keyboard, without a toolkit: a key chord plus where the caret stands
// gives the edit requests to send, a formatting command, undo/redo, or "let the text view do
// it" (caret motion, plain typing, input methods). The widget holds no editing rule of its own.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "document/format_commands.h"

namespace kestrova::thought_editor {

// Key numbers as GDK names them (plain integers so no GDK header is needed).
namespace keys {
inline constexpr unsigned kReturn = 0xff0d;
inline constexpr unsigned kKpEnter = 0xff8d;
inline constexpr unsigned kBackSpace = 0xff08;
inline constexpr unsigned kDelete = 0xffff;
inline constexpr unsigned kKpDelete = 0xff9f;
inline constexpr unsigned kTab = 0xff09;
inline constexpr unsigned kIsoLeftTab = 0xfe20;  // what Shift+Tab reports
inline constexpr unsigned kEscape = 0xff1b;
}  // namespace keys

struct KeyChord {
    unsigned keyval = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;  // Super/Meta: bound like Control
};

// Where the caret stands when the key arrives; caretContextFor fills it from the model.
struct CaretContext {
    DocumentSelection selection;  // base and extent (a caret when collapsed)
    BlockKind blockKind = BlockKind::Paragraph;
    std::string blockType;  // paragraph "blockType" ("" for other kinds)
    int indent = 0;
    std::size_t offset = 0;  // extent offset in its block (UTF-16)
    std::size_t textLength = 0;
    bool atStart = false;
    bool atEnd = false;
    bool selectionCollapsed = true;
    bool isTextBlock = true;
    bool insideCode = false;
    bool insideTask = false;
    bool insideList = false;
    bool composing = false;  // an input method's preedit is open in this block
    bool firstBlock = false;
    bool endsWithLineFeed = false;  // the block's text ends with "\n" (an empty last line)
};

CaretContext caretContextFor(const Document& document, const DocumentSelection& selection,
                             bool composing = false);

struct LetTextViewHandle {};
struct SendRequests {
    std::vector<RequestPtr> requests;  // one batch
};
struct RunFormatCommand {
    FormatCommand command;
    // When the command submits nothing, the key goes on to the text view (Tab on a block that
    // cannot indent).
    bool passOnWhenNothing = false;
};
struct RunHistory {
    bool redo = false;
};
using KeyAction = std::variant<LetTextViewHandle, SendRequests, RunFormatCommand, RunHistory>;

// nullopt: not an editing key (the text view and the window's shortcuts see it as usual).
// Clipboard keys (Ctrl+C/X/V) are the view's: they need the clipboard.
std::optional<KeyAction> resolveKeyAction(const KeyChord& chord, const CaretContext& context);

// Runs an action on the editor. Returns false when the key should go on to the text view.
bool performKeyAction(Editor& editor, const KeyAction& action);

}  // namespace kestrova::thought_editor
