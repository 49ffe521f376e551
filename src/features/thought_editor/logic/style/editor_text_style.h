// The resolved look of editor text as plain values (no toolkit types): the text style of a block
// or a run, block spacing, and the extra styles of tables and code blocks. The view maps these
// onto its text tags and drawn chrome.
#pragma once

#include <optional>
#include <string>

#include "design/color.h"
#include "features/thought_editor/code/logic/code_block_chrome_look.h"

namespace kestrova::thought_editor {

using design::Argb;

struct EditorTextStyle {
    std::string fontFamily;  // empty: the interface font
    double fontSize = 16;
    double lineHeight = 1.25;  // a multiple of fontSize
    int fontWeight = 400;
    double letterSpacing = 0;
    bool italic = false;
    std::optional<Argb> color;  // missing: the view's default text colour
    bool operator==(const EditorTextStyle&) const = default;
};

struct EdgeInsets {
    double left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct EditorTableStyle {
    EditorTextStyle headerText;
    EdgeInsets cellPadding;
    Argb borderColor = 0;  // one thin line on every edge and between all rows and columns
    double borderWidth = 1;
    std::optional<Argb> headerRowBackground;  // row 0 only

    // The background of a row: the header shade for row 0, none for the others.
    std::optional<Argb> rowBackground(std::size_t row) const {
        return row == 0 ? headerRowBackground : std::nullopt;
    }
    bool operator==(const EditorTableStyle&) const = default;
};

// The rounded box around a code block and its corner controls (language chip, copy button).
struct CodeBlockBoxStyle {
    Argb fill = 0;
    Argb border = 0;
    double borderWidth = 1;
    double cornerRadius = 10;
    EdgeInsets insets;                 // between the box and the code text
    double chromeOffset = 6;           // chip and button from the top and right edges
    code::CodeBlockChromeLook chrome;  // the chip and the copy button
    bool operator==(const CodeBlockBoxStyle&) const = default;
};

struct ResolvedBlockStyle {
    // The selector name the block answers to: paragraph, header1..header6, blockquote, code,
    // listItem, task, tableBlock, horizontalRule, image, imageRow, video, audio, file, opaque.
    std::string blockType;
    EditorTextStyle text;
    EdgeInsets padding;
    std::optional<double> maxWidth;  // missing: as wide as the view
    // Width of one indent level (tasks, list items, code): font size x 0.6 x 4.
    double indentPerLevel = 0;
    std::optional<EditorTableStyle> table;     // tableBlock only
    std::optional<CodeBlockBoxStyle> codeBox;  // code only
    bool operator==(const ResolvedBlockStyle&) const = default;
};

enum class ScriptPosition { normal, superscript, subscript };

struct ResolvedInlineStyle {
    EditorTextStyle text;
    bool underline = false;
    bool strikethrough = false;
    std::optional<Argb> decorationColor;  // missing: the text colour
    std::optional<Argb> background;
    ScriptPosition script = ScriptPosition::normal;
    bool operator==(const ResolvedInlineStyle&) const = default;
};

}  // namespace kestrova::thought_editor
