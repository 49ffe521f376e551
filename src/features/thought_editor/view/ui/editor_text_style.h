// The resolved text styles the view turns into tags: one per block type and heading level plus
// the inline looks, as plain values. `editorTextStyleFor` is the one place they come from.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "design/color.h"
#include "design/theme/app_theme_data.h"
#include "features/thought_editor/code/logic/code_block_chrome_look.h"

namespace kestrova::thought_editor {
class EditorStylesheet;
}

namespace kestrova::thought_editor::view {

struct BlockTextStyle {
    double fontSize = 16;
    int weight = 400;
    bool monospace = false;
    bool italic = false;
    int pixelsAbove = 4;
    int pixelsBelow = 4;
    int leftMargin = 0;  // beyond the indent
    std::optional<design::Argb> foreground;
    std::optional<design::Argb> paragraphBackground;
};

struct EditorTextStyle {
    // Keys: paragraph, header1..header6, blockquote, code, list, task, embed.
    std::map<std::string, BlockTextStyle> blocks;
    int indentStep = 24;
    design::Argb text = 0xFF000000;
    design::Argb muted = 0xFF777777;
    design::Argb link = 0xFF3366CC;
    design::Argb noteLink = 0xFF3366CC;  // links to other notes
    design::Argb codeText = 0xFF000000;
    design::Argb codeBackground = 0x11000000;
    design::Argb quoteBar = 0xFF999999;
    design::Argb bullet = 0xFF777777;
    design::Argb selection = 0x400000FF;
    design::Argb surface = 0xFFFFFFFF;  // the editor's background (the spotlight's veil)
    std::string textFamily = "Inter";
    std::string monoFamily = "DejaVu Sans Mono";
    bool dark = false;
    code::CodeBlockChromeLook codeChrome;
    // The stylesheet these values came from: runs of text are styled through its inline styler.
    std::shared_ptr<const thought_editor::EditorStylesheet> sheet;
};

EditorTextStyle editorTextStyleFor(const design::AppThemeData& theme, bool compact = false);
// Whether every block's margins agree between the two: then a line's block tags keep their names
// and only their properties change.
bool sameLineMargins(const EditorTextStyle& a, const EditorTextStyle& b);

}  // namespace kestrova::thought_editor::view
