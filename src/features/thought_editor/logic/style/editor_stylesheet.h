// The note editor's stylesheet: ordered block rules (defaults first, then the editor's own),
// resolved per block into plain values, and the inline styler bound to the theme it was made
// with. One instance per key; the view rebuilds its tags only when the key changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/color_scheme.h"
#include "design/density.h"
#include "design/theme/app_theme_data.h"
#include "design/theme/markdown_palette.h"
#include "design/theme/type_scale.h"
#include "document/document.h"
#include "features/thought_editor/logic/style/editor_text_style.h"
#include "features/thought_editor/logic/style/inline_styler.h"

namespace kestrova::thought_editor {

// What a stylesheet is made from; equal keys give equal stylesheets.
struct EditorStylesheetKey {
    design::ColorScheme scheme;
    design::TextStyle baseTextStyle;  // the theme's body-large style
    std::optional<design::MarkdownPalette> palette;
    double bottomInset = 0;  // padding below the last block
    design::AppDensity density = design::AppDensity::pointer;

    // `palette` replaces the theme's own palette when given.
    static EditorStylesheetKey fromTheme(const design::AppThemeData& theme, double bottomInset,
                                         design::AppDensity density = design::AppDensity::pointer,
                                         const design::MarkdownPalette* palette = nullptr);
    bool operator==(const EditorStylesheetKey&) const = default;
};

// A text style where only the fields a rule names are set.
struct PartialTextStyle {
    std::optional<std::string> fontFamily;
    std::optional<double> fontSize, lineHeight, letterSpacing;
    std::optional<int> fontWeight;
    std::optional<bool> italic;
    std::optional<Argb> color;
    void applyTo(EditorTextStyle& style) const;
};

struct PartialInsets {
    std::optional<double> left, right, top, bottom;
    void applyTo(EdgeInsets& insets) const;
};

struct BlockSelector {
    enum class Kind { everyBlock, blockType, lastBlock };
    Kind kind = Kind::everyBlock;
    std::string blockType;
    static BlockSelector all() { return {Kind::everyBlock, {}}; }
    static BlockSelector type(std::string name) { return {Kind::blockType, std::move(name)}; }
    static BlockSelector last() { return {Kind::lastBlock, {}}; }
};

// One rule: later rules override earlier ones property by property (padding side by side).
struct StyleRule {
    BlockSelector selector;
    std::optional<PartialTextStyle> textStyle;
    std::optional<PartialInsets> padding;
    std::optional<std::optional<double>> maxWidth;  // set to none: unbounded
    std::optional<EditorTableStyle> table;
    std::optional<CodeBlockBoxStyle> codeBox;
};

class EditorStylesheet {
  public:
    explicit EditorStylesheet(EditorStylesheetKey key);

    const EditorStylesheetKey& key() const { return key_; }
    const std::vector<StyleRule>& rules() const { return rules_; }
    // The palette in use (none when the theme has none).
    const design::MarkdownPalette* palette() const {
        return key_.palette ? &*key_.palette : nullptr;
    }

    ResolvedBlockStyle blockStyle(const Block& block) const { return blockStyle(block, false); }
    ResolvedBlockStyle blockStyle(const Block& block, bool isLastBlock) const;
    ResolvedBlockStyle blockStyleForType(std::string_view blockType,
                                         bool isLastBlock = false) const;

    ResolvedInlineStyle inlineStyle(const std::vector<Attribution>& attributions,
                                    const ResolvedBlockStyle& block) const;

    Argb headingColor(int level) const;
    // Body-large text at line height 1.25 in the on-surface colour.
    const EditorTextStyle& baseTextStyle() const { return base_; }

  private:
    EditorStylesheetKey key_;
    EditorTextStyle base_;
    std::vector<StyleRule> rules_;
};

// The selector name of a block (see ResolvedBlockStyle::blockType).
std::string blockTypeName(const Block& block);

}  // namespace kestrova::thought_editor
