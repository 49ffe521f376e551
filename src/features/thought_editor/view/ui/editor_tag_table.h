// The one tag table of a document view: a tag per block style (type, heading level, task state,
// indent depth, alignment) made once, and value tags (links, colours, fonts, sizes) made on
// demand and reused. Block tags are made first, so inline tags always take precedence.
#pragma once

#include <gtkmm/textbuffer.h>
#include <gtkmm/texttag.h>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "design/theme/app_theme_data.h"
#include "document/document.h"
#include "features/thought_editor/logic/style/editor_text_style.h"
#include "features/thought_editor/view/ui/editor_text_style.h"

namespace kestrova::thought_editor::view {

// The stretch of a block a tagging covers when the block shows as several buffer lines (display
// segments): `joins` are the block's characters where a line after the first begins (each join
// is one buffer line break that is not in the document), [from, to) the characters tagged, and
// `textStart` the buffer offset of the block's first character after its prefix.
struct SegmentedStretch {
    std::span<const std::size_t> joins;
    std::size_t from = 0;
    std::size_t to = std::numeric_limits<std::size_t>::max();
    int textStart = -1;  // -1: the tagged range's start plus the prefix
    // The buffer offset of the block's character `c`; at a join an end stays before the break.
    int offsetOf(std::size_t c, bool end) const;
};

// Between the wrapped rows of a paragraph, as the view sets it.
inline constexpr int kPixelsInsideWrap = 2;

class EditorTagTable {
  public:
    explicit EditorTagTable(Glib::RefPtr<Gtk::TextBuffer> buffer);

    // Recolours and resizes every tag for a theme and density (no text is touched).
    void applyStyle(const EditorTextStyle& style);
    const EditorTextStyle& style() const { return style_; }
    // The pixels a block's lines are set in from the column's edge (its style and indent).
    int leftMarginOf(const Block& block) const;

    // Removes every tag of [start, end) and tags it as `block` with its text runs; `prefix` is
    // the number of buffer characters in front of the text. `fresh`: the range was just inserted
    // and has no tags, so nothing is removed (the removal searches the buffer for tag toggles,
    // which made opening a long note cost its line count squared).
    // `stretch`: only that part of a block shown as several lines.
    void tagLine(const Block& block, const Gtk::TextIter& start, const Gtk::TextIter& end,
                 std::size_t prefix, bool fresh = false, const SegmentedStretch& stretch = {});

    // Tags the freshly inserted lines from `firstLine` on as `blocks` (one per line, or
    // joins[i].size() + 1 lines for block i when `joins` is given), the line tags shared by
    // neighbouring lines applied once over their whole run.
    void tagFreshLines(std::span<const BlockPtr> blocks, int firstLine,
                       std::span<const std::vector<std::size_t>> joins = {});

    // Hides text until it is shown again: GTK lays out a wholly hidden line for nothing, so a
    // long paragraph's later display segments wait hidden for their turn.
    Glib::RefPtr<Gtk::TextTag> holdTag() const { return hold_; }

    // A paragraph shown as display segments keeps its spacing above its first segment and below
    // its last only, so its joins read as wrapped lines: marks segments [first, last] of the
    // `joins` + 1 starting at buffer line `firstLine`.
    void markJoins(int firstLine, std::size_t joins, std::size_t first, std::size_t last);

    // Lowers the formula anchored at `anchorAt` by `depth` pixels (its depth below its own
    // baseline), so its baseline meets the line's; a retag of its line lowers it again.
    void dropFormula(const Gtk::TextIter& anchorAt, int depth);

    // True when a link covers a buffer position (its address is the document's).
    static bool coversLink(const Gtk::TextIter& iter);
    // The tag name a block's paragraph style uses ("b:paragraph", "b:header2", "b:code"...).
    static std::string blockTagName(const Block& block);

  private:
    Glib::RefPtr<Gtk::TextTag> make(const std::string& name);
    // The tags that cover a block's whole line (or null): its style, its margin, its alignment,
    // and wrapping by character when it holds an over-long token.
    std::array<Glib::RefPtr<Gtk::TextTag>, 4> lineTags(const Block& block);
    // Whether [start, end) ends just past a line break that already has exactly the tags that
    // retagging the range as `block` would give it.
    bool breakKeepsItsTags(const Block& block, const Gtk::TextIter& start,
                           const Gtk::TextIter& end);
    // A text block's done or cancelled strike and its styled runs.
    void tagText(const Block& block, const Gtk::TextIter& start, const Gtk::TextIter& end,
                 std::size_t prefix, const SegmentedStretch& stretch = {});
    // The drops of the formulas anchored in [start, end), put back after a retag took them.
    void redropFormulas(const Block& block, const Gtk::TextIter& start, const Gtk::TextIter& end);
    Glib::RefPtr<Gtk::TextTag> dropTag(int depth);
    Glib::RefPtr<Gtk::TextTag> inlineTag(const Attribution& attribution);
    // One tag per distinct look of a run, as the stylesheet's inline styler resolves it.
    Glib::RefPtr<Gtk::TextTag> runTag(const std::vector<Attribution>& attributions,
                                      const ResolvedBlockStyle& block);
    design::Argb linkColour(const std::string& url) const;
    Glib::RefPtr<Gtk::TextTag> linkMarker();
    void styleBlockTag(const std::string& key, const BlockTextStyle& style);

    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    Glib::RefPtr<Gtk::TextTagTable> table_;
    EditorTextStyle style_;
    Glib::RefPtr<Gtk::TextTag> hold_;
    Glib::RefPtr<Gtk::TextTag> joinedAbove_;  // a wrap's spacing above a segment after a join
    Glib::RefPtr<Gtk::TextTag> joinedBelow_;  // none below one before a join
};

}  // namespace kestrova::thought_editor::view
