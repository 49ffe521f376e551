#include "features/thought_editor/view/ui/editor_tag_table.h"

#include <gdkmm/rgba.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "document/task_lines.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/logic/style/inline_styler.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/line_start_places.h"

namespace kestrova::thought_editor::view {

namespace {

// One marker for every link: the address is read from the document, never from the tags. A
// tag per address made every tag application walk summaries holding thousands of tags, so a
// note with many links loaded in time quadratic in their number.
constexpr char kLinkMarker[] = "link";
// Without a stylesheet links get one of two looks.
constexpr char kWebLinkLook[] = "link-look:web";
constexpr char kNoteLinkLook[] = "link-look:note";

Gdk::RGBA rgba(design::Argb c) {
    Gdk::RGBA out;
    out.set_rgba(design::redOf(c) / 255.0, design::greenOf(c) / 255.0, design::blueOf(c) / 255.0,
                 design::alphaOf(c) / 255.0);
    return out;
}

std::string blockKey(const Block& block) {
    switch (block.kind) {
        case BlockKind::Paragraph: {
            const std::string type = block.blockType();
            if (type.rfind("header", 0) == 0 && type.size() == 7 && type[6] >= '1' &&
                type[6] <= '6') {
                return type;
            }
            if (type == "blockquote" || type == "code") {
                return type;
            }
            return "paragraph";
        }
        case BlockKind::ListItem:
            return "list";
        case BlockKind::Task:
            return "task";
        default:
            return "embed";
    }
}

// Past this many UTF-16 units without a break opportunity a line wraps by character: Pango
// looked for a word break across the whole token for every wrapped line of it, which froze the
// view for seconds on a pasted hash, a base64 blob or a long URL.
constexpr std::size_t kLongestUnbrokenRun = 2000;

bool holdsOverlongToken(const std::u16string& text) {
    if (text.size() <= kLongestUnbrokenRun) {
        return false;
    }
    std::size_t run = 0;
    for (char16_t c : text) {
        const bool breaks = c == u' ' || c == u'\t' || c == u'-' || c == u'/' || c == 0x2028 ||
                            c == 0x3000 || c == 0x200B;
        run = breaks ? 0 : run + 1;
        if (run > kLongestUnbrokenRun) {
            return true;
        }
    }
    return false;
}

double sizeScale(const std::string& value) {
    if (value == "small") {
        return 0.8;
    }
    if (value == "large") {
        return 1.3;
    }
    if (value == "huge") {
        return 1.6;
    }
    return 1.0;
}

}  // namespace

EditorTagTable::EditorTagTable(Glib::RefPtr<Gtk::TextBuffer> buffer)
    : buffer_(std::move(buffer)), table_(buffer_->get_tag_table()) {
    for (const char* key : {"paragraph", "header1", "header2", "header3", "header4", "header5",
                            "header6", "blockquote", "code", "list", "task", "embed"}) {
        make(std::string("b:") + key);
    }
    make("task-done")->property_strikethrough() = true;
    auto cancelled = make("task-cancelled");
    cancelled->property_strikethrough() = true;
    for (const char* align : {"align-center", "align-right", "align-justify"}) {
        make(align);
    }
    table_->lookup("align-center")->property_justification() = Gtk::JUSTIFY_CENTER;
    table_->lookup("align-right")->property_justification() = Gtk::JUSTIFY_RIGHT;
    table_->lookup("align-justify")->property_justification() = Gtk::JUSTIFY_FILL;
    make("i:bold")->property_weight() = Pango::WEIGHT_BOLD;
    make("i:italics")->property_style() = Pango::STYLE_ITALIC;
    make("i:underline")->property_underline() = Pango::UNDERLINE_SINGLE;
    make("i:strikethrough")->property_strikethrough() = true;
    make("i:code");
    make("wrap-char")->property_wrap_mode() = Gtk::WRAP_CHAR;
    hold_ = make("segment-held");
    hold_->property_invisible() = true;
    // Made after the block tags, so their spacing gives way to these: a join is spaced as a
    // wrap.
    joinedAbove_ = make("segment-joined-above");
    joinedAbove_->property_pixels_above_lines() = kPixelsInsideWrap;
    joinedBelow_ = make("segment-joined-below");
    joinedBelow_->property_pixels_below_lines() = 0;
    auto sup = make("i:super");
    sup->property_rise() = 6 * PANGO_SCALE;
    sup->property_scale() = 0.7;
    auto sub = make("i:sub");
    sub->property_rise() = -3 * PANGO_SCALE;
    sub->property_scale() = 0.7;
    applyStyle(style_);
}

Glib::RefPtr<Gtk::TextTag> EditorTagTable::make(const std::string& name) {
    auto tag = Gtk::TextTag::create(name);
    table_->add(tag);
    return tag;
}

void EditorTagTable::styleBlockTag(const std::string& key, const BlockTextStyle& s) {
    auto tag = table_->lookup("b:" + key);
    if (!tag) {
        return;
    }
    tag->property_family() = s.monospace ? style_.monoFamily : style_.textFamily;
    tag->property_size_points() = s.fontSize * 0.75;  // logical pixels to points at 96 dpi
    tag->property_weight() = s.weight;
    tag->property_pixels_above_lines() = s.pixelsAbove;
    tag->property_pixels_below_lines() = s.pixelsBelow;
    if (s.italic) {
        tag->property_style() = Pango::STYLE_ITALIC;
    }
    if (s.foreground) {
        tag->property_foreground_rgba() = rgba(*s.foreground);
    } else {
        tag->property_foreground_set() = false;
    }
    if (s.paragraphBackground) {
        tag->property_paragraph_background_rgba() = rgba(*s.paragraphBackground);
    } else {
        tag->property_paragraph_background_set() = false;
    }
}

void EditorTagTable::applyStyle(const EditorTextStyle& style) {
    style_ = style;
    for (const auto& [key, s] : style_.blocks) {
        styleBlockTag(key, s);
    }
    table_->lookup("task-cancelled")->property_foreground_rgba() =
        rgba(design::withOpacity(style_.muted, 0.72));
    auto code = table_->lookup("i:code");
    code->property_family() = style_.monoFamily;
    code->property_foreground_rgba() = rgba(style_.codeText);
    code->property_background_rgba() = rgba(style_.codeBackground);
    if (auto web = table_->lookup(kWebLinkLook)) {
        web->property_foreground_rgba() = rgba(style_.link);
    }
    if (auto note = table_->lookup(kNoteLinkLook)) {
        note->property_foreground_rgba() = rgba(style_.noteLink);
    }
}

design::Argb EditorTagTable::linkColour(const std::string& url) const {
    return isNoteLinkAddress(url) ? style_.noteLink : style_.link;
}

std::string EditorTagTable::blockTagName(const Block& block) {
    return "b:" + blockKey(block);
}

Glib::RefPtr<Gtk::TextTag> EditorTagTable::inlineTag(const Attribution& a) {
    using Kind = Attribution::Kind;
    std::string name;
    switch (a.kind) {
        case Kind::Bold:
            return table_->lookup("i:bold");
        case Kind::Italics:
            return table_->lookup("i:italics");
        case Kind::Underline:
            return table_->lookup("i:underline");
        case Kind::Strikethrough:
            return table_->lookup("i:strikethrough");
        case Kind::Code:
            return table_->lookup("i:code");
        case Kind::Script:
            return table_->lookup(a.value == "sub" ? "i:sub" : "i:super");
        case Kind::Link:
            name = isNoteLinkAddress(a.value) ? kNoteLinkLook : kWebLinkLook;
            break;
        case Kind::Font:
            name = "font:" + a.value;
            break;
        case Kind::Size:
            name = "size:" + a.value;
            break;
        case Kind::Color:
            name = "color:" + a.value;
            break;
        case Kind::Background:
            name = "bg:" + a.value;
            break;
        case Kind::TwinEditorSessionHighlight:
            // Its colour comes from the stylesheet's run tags; without one it has no look.
            name = "i:twin-highlight";
            break;
    }
    if (auto found = table_->lookup(name)) {
        return found;
    }
    auto tag = make(name);
    Gdk::RGBA colour;
    switch (a.kind) {
        case Kind::Link:
            tag->property_foreground_rgba() = rgba(linkColour(a.value));
            tag->property_underline() = Pango::UNDERLINE_SINGLE;
            break;
        case Kind::Font:
            tag->property_family() = a.value;
            break;
        case Kind::Size: {
            char* end = nullptr;
            const double points = std::strtod(a.value.c_str(), &end);
            if (end != a.value.c_str() && points > 0 && points < 400) {
                tag->property_size_points() = points * 0.75;
            } else {
                tag->property_scale() = sizeScale(a.value);
            }
            break;
        }
        case Kind::Color:
            if (colour.set(a.value)) {
                tag->property_foreground_rgba() = colour;
            }
            break;
        case Kind::Background:
            if (colour.set(a.value)) {
                tag->property_background_rgba() = colour;
            }
            break;
        default:
            break;
    }
    return tag;
}

namespace {

// The direction of the first strong left-to-right or right-to-left character of a block's text,
// the test the text layout makes for its line's own direction; neutral when there is none. Read
// in slices: a long paragraph usually answers in its first words.
PangoDirection strongDirectionOfBlock(const std::u16string& text) {
    constexpr std::size_t kSlice = 256;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = std::min(text.size(), from + kSlice);
        if (to < text.size() && (text[to - 1] & 0xFC00) == 0xD800) {
            ++to;  // a surrogate pair stays whole
        }
        gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data() + from),
                                      static_cast<glong>(to - from), nullptr, nullptr, nullptr);
        if (utf8 != nullptr) {
            const PangoDirection direction = strongDirectionOf(utf8);
            g_free(utf8);
            if (direction != PANGO_DIRECTION_NEUTRAL) {
                return direction;
            }
        }
        from = to;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

}  // namespace

int EditorTagTable::leftMarginOf(const Block& block) const {
    const std::string key = blockKey(block);
    int margin = style_.blocks.count(key) ? style_.blocks.at(key).leftMargin : 0;
    if (block.isTextBlock()) {
        margin += style_.indentStep * std::max(0, block.indent);
    }
    return margin;
}

std::array<Glib::RefPtr<Gtk::TextTag>, 4> EditorTagTable::lineTags(const Block& block) {
    std::array<Glib::RefPtr<Gtk::TextTag>, 4> out;
    out[0] = table_->lookup(blockTagName(block));
    const int margin = leftMarginOf(block);
    // A task in a right-to-left script reads from the right: its check box (the line's first
    // character) and its indent go to the right edge, its text aligns right.
    bool rightToLeft = block.kind == BlockKind::Task && isRightToLeftText(block.text);
    // A list item or a quote reads from the right when the text layout lays its line out so:
    // its first strong character is right to left. Its marker or bar stands in its indent,
    // on the right then. One with no strong character takes the direction of the lines around
    // it, or of the keyboard while the caret is on it, which change with no word to its block:
    // its indent is on both sides, so its marker has room on whichever side GTK starts it.
    bool bothSides = false;
    if (margin > 0 && (block.kind == BlockKind::ListItem ||
                       (block.kind == BlockKind::Paragraph && block.blockType() == "blockquote"))) {
        const PangoDirection direction = strongDirectionOfBlock(block.text.text);
        rightToLeft = direction == PANGO_DIRECTION_RTL;
        bothSides = direction == PANGO_DIRECTION_NEUTRAL;
    }
    if (margin > 0 || rightToLeft) {
        const std::string name = (rightToLeft ? "margin-rtl:"
                                  : bothSides ? "margin-both:"
                                              : "margin:") +
                                 std::to_string(margin);
        out[1] = table_->lookup(name);
        if (!out[1]) {
            out[1] = make(name);
            if (rightToLeft) {
                out[1]->property_right_margin() = margin;
                out[1]->property_direction() = Gtk::TEXT_DIR_RTL;
            } else {
                out[1]->property_left_margin() = margin;
                if (bothSides) {
                    out[1]->property_right_margin() = margin;
                }
            }
        }
    }
    if (block.metadata.is_object() && block.metadata.contains("textAlign") &&
        block.metadata["textAlign"].is_string()) {
        out[2] = table_->lookup("align-" + block.metadata["textAlign"].get<std::string>());
    }
    if (block.isTextBlock() && holdsOverlongToken(block.text.text)) {
        out[3] = table_->lookup("wrap-char");
    }
    return out;
}

int SegmentedStretch::offsetOf(std::size_t c, bool end) const {
    const auto joinsBefore = end ? std::lower_bound(joins.begin(), joins.end(), c) - joins.begin()
                                 : std::upper_bound(joins.begin(), joins.end(), c) - joins.begin();
    return textStart + static_cast<int>(c) + static_cast<int>(joinsBefore);
}

void EditorTagTable::tagLine(const Block& block, const Gtk::TextIter& start,
                             const Gtk::TextIter& endIn, std::size_t prefix, bool fresh,
                             const SegmentedStretch& stretch) {
    Gtk::TextIter end = endIn;
    // GTK lays out again every line a tag change reaches, and a range that ends at a line's
    // start reaches that line: retagging the typed line through its line break laid out (and
    // drew) the next line on every key. A break that already carries what the retag would give
    // it keeps its tags, and the range stops before it.
    if (!fresh && breakKeepsItsTags(block, start, end)) {
        end.backward_char();
    }
    if (!fresh) {
        buffer_->remove_all_tags(start, end);
    }
    for (const auto& tag : lineTags(block)) {
        if (tag) {
            buffer_->apply_tag(tag, start, end);
        }
    }
    tagText(block, start, end, prefix, stretch);
    if (!fresh) {
        redropFormulas(block, start, end);
    }
}

namespace {
constexpr const char* kFormulaDropKey = "kestrova-formula-drop";
}

Glib::RefPtr<Gtk::TextTag> EditorTagTable::dropTag(int depth) {
    const std::string name = "formula-drop-" + std::to_string(depth);
    if (auto tag = table_->lookup(name)) {
        return tag;
    }
    auto tag = make(name);
    tag->property_rise() = -depth * PANGO_SCALE;
    return tag;
}

void EditorTagTable::dropFormula(const Gtk::TextIter& anchorAt, int depth) {
    GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(anchorAt.gobj());
    if (anchor == nullptr || depth <= 0) {
        return;
    }
    g_object_set_data(G_OBJECT(anchor), kFormulaDropKey, GINT_TO_POINTER(depth));
    auto after = anchorAt;
    after.forward_char();
    buffer_->apply_tag(dropTag(depth), anchorAt, after);
}

void EditorTagTable::redropFormulas(const Block& block, const Gtk::TextIter& start,
                                    const Gtk::TextIter& end) {
    if (!block.isTextBlock() || block.text.placeholders.empty()) {
        return;
    }
    GtkTextIter at = *start.gobj();
    const auto isAnchor = [](gunichar c, gpointer) -> gboolean { return c == 0xFFFC; };
    if (gtk_text_iter_get_char(&at) != 0xFFFC &&
        !gtk_text_iter_forward_find_char(&at, isAnchor, nullptr, end.gobj())) {
        return;
    }
    do {
        if (GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(&at)) {
            const int depth = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(anchor), kFormulaDropKey));
            if (depth > 0) {
                GtkTextIter after = at;
                gtk_text_iter_forward_char(&after);
                gtk_text_buffer_apply_tag(buffer_->gobj(), dropTag(depth)->gobj(), &at, &after);
            }
        }
    } while (gtk_text_iter_forward_find_char(&at, isAnchor, nullptr, end.gobj()));
}

bool EditorTagTable::breakKeepsItsTags(const Block& block, const Gtk::TextIter& start,
                                       const Gtk::TextIter& end) {
    if (end.is_end() || !end.starts_line() || end.get_offset() <= start.get_offset()) {
        return false;
    }
    Gtk::TextIter lineBreak = end;
    lineBreak.backward_char();
    if (lineBreak.get_char() != '\n') {
        return false;
    }
    // What the retag below gives the break: the line's tags, and a done or cancelled task's
    // strike, which runs to the range's end.
    std::vector<GtkTextTag*> given;
    for (const auto& tag : lineTags(block)) {
        if (tag) {
            given.push_back(tag->gobj());
        }
    }
    if (block.isTextBlock() && block.kind == BlockKind::Task &&
        (block.completed || block.isTaskCancelled())) {
        if (auto strike =
                table_->lookup(block.isTaskCancelled() ? "task-cancelled" : "task-done")) {
            given.push_back(strike->gobj());
        }
    }
    std::sort(given.begin(), given.end());
    given.erase(std::unique(given.begin(), given.end()), given.end());
    std::vector<GtkTextTag*> has;
    GSList* tags = gtk_text_iter_get_tags(lineBreak.gobj());
    for (GSList* t = tags; t != nullptr; t = t->next) {
        has.push_back(static_cast<GtkTextTag*>(t->data));
    }
    g_slist_free(tags);
    std::sort(has.begin(), has.end());
    return has == given;
}

void EditorTagTable::markJoins(int firstLine, std::size_t joins, std::size_t first,
                               std::size_t last) {
    last = std::min(last, joins);
    if (joins == 0 || first > last) {
        return;
    }
    // A line's spacing is read from the tags at its start.
    auto lineStart = [&](std::size_t segment) {
        return buffer_->get_iter_at_line(firstLine + static_cast<int>(segment));
    };
    if (first < joins) {
        buffer_->apply_tag(joinedBelow_, lineStart(first),
                           lineStart(std::min(last, joins - 1) + 1));
    }
    if (last >= 1) {
        buffer_->apply_tag(joinedAbove_, lineStart(std::max<std::size_t>(first, 1)),
                           lineStart(last + 1));
    }
}

void EditorTagTable::tagFreshLines(std::span<const BlockPtr> blocks, int firstLine,
                                   std::span<const std::vector<std::size_t>> joins) {
    // A paragraph tag run over many lines is one toggle pair: one application per run of equal
    // line tags instead of one per line, each of which re-walked the tag tree and invalidated
    // its stretch of the layout.
    const int lines = buffer_->get_line_count();
    auto lineStart = [&](int line) {
        return line < lines ? buffer_->get_iter_at_line(line) : buffer_->end();
    };
    std::array<Glib::RefPtr<Gtk::TextTag>, 4> open;
    std::array<int, 4> openedAt{};
    auto close = [&](std::size_t slot, int line) {
        if (open[slot]) {
            buffer_->apply_tag(open[slot], lineStart(openedAt[slot]), lineStart(line));
        }
    };
    const int n = static_cast<int>(blocks.size());
    // The first buffer line of each block, and one past the last.
    std::vector<int> starts(static_cast<std::size_t>(n) + 1, firstLine);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        starts[k + 1] = starts[k] + 1 + (k < joins.size() ? static_cast<int>(joins[k].size()) : 0);
    }
    for (int i = 0; i < n; ++i) {
        const auto tags = lineTags(*blocks[static_cast<std::size_t>(i)]);
        for (std::size_t slot = 0; slot < tags.size(); ++slot) {
            if (tags[slot] != open[slot]) {
                close(slot, starts[static_cast<std::size_t>(i)]);
                open[slot] = tags[slot];
                openedAt[slot] = starts[static_cast<std::size_t>(i)];
            }
        }
    }
    for (std::size_t slot = 0; slot < open.size(); ++slot) {
        close(slot, starts.back());
    }
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Block& block = *blocks[k];
        if (block.isTextBlock() && (block.kind == BlockKind::Task || !block.text.spans.empty())) {
            SegmentedStretch stretch;
            if (k < joins.size()) {
                stretch.joins = joins[k];
            }
            tagText(block, lineStart(starts[k]), lineStart(starts[k + 1]), prefixLength(block),
                    stretch);
        }
        if (k < joins.size() && !joins[k].empty()) {
            markJoins(starts[k], joins[k].size(), 0, joins[k].size());
        }
    }
}

void EditorTagTable::tagText(const Block& block, const Gtk::TextIter& start,
                             const Gtk::TextIter& end, std::size_t prefix,
                             const SegmentedStretch& stretchIn) {
    if (!block.isTextBlock()) {
        return;
    }
    SegmentedStretch stretch = stretchIn;
    if (stretch.textStart < 0) {
        stretch.textStart = start.get_offset() + static_cast<int>(prefix);
    }
    if (block.kind == BlockKind::Task && (block.completed || block.isTaskCancelled())) {
        // The check box in front stays unstruck.
        buffer_->apply_tag(table_->lookup(block.isTaskCancelled() ? "task-cancelled" : "task-done"),
                           buffer_->get_iter_at_offset(
                               std::max(start.get_offset(), stretch.offsetOf(stretch.from, false))),
                           end);
    }
    if (block.text.spans.empty()) {
        return;
    }
    std::optional<ResolvedBlockStyle> resolved;
    if (style_.sheet) {
        resolved = style_.sheet->blockStyle(block);
    }
    const std::u16string& text = block.text.text;
    for (const auto& run : block.text.runs()) {
        if (run.attributions.empty()) {
            continue;
        }
        // Clipped to the stretch: a tag applied beyond it would lay out other segments again.
        const std::size_t from = std::max(utf16ToChars(text, run.start), stretch.from);
        const std::size_t to = std::min(utf16ToChars(text, run.end), stretch.to);
        if (from >= to) {
            continue;
        }
        const auto a = buffer_->get_iter_at_offset(stretch.offsetOf(from, false));
        const auto b = buffer_->get_iter_at_offset(stretch.offsetOf(to, true));
        if (resolved) {
            buffer_->apply_tag(runTag(run.attributions, *resolved), a, b);
            for (const auto& attribution : run.attributions) {
                if (attribution.kind == Attribution::Kind::Link) {
                    buffer_->apply_tag(linkMarker(), a, b);
                }
            }
            continue;
        }
        for (const auto& attribution : run.attributions) {
            buffer_->apply_tag(inlineTag(attribution), a, b);
            if (attribution.kind == Attribution::Kind::Link) {
                buffer_->apply_tag(linkMarker(), a, b);
            }
        }
    }
}

Glib::RefPtr<Gtk::TextTag> EditorTagTable::linkMarker() {
    // Only marks the link; the run tag gives the look.
    if (auto found = table_->lookup(kLinkMarker)) {
        return found;
    }
    return make(kLinkMarker);
}

Glib::RefPtr<Gtk::TextTag> EditorTagTable::runTag(const std::vector<Attribution>& attributions,
                                                  const ResolvedBlockStyle& block) {
    const ResolvedInlineStyle r = style_.sheet->inlineStyle(attributions, block);
    // The name spells out every property the tag sets, so equal looks share one tag.
    std::string name = "run";
    auto add = [&name](const std::string& part) { name += "|" + part; };
    if (r.text.fontWeight != block.text.fontWeight) {
        add("w" + std::to_string(r.text.fontWeight));
    }
    if (r.text.italic != block.text.italic) {
        add(r.text.italic ? "i" : "n");
    }
    if (r.text.color && r.text.color != block.text.color) {
        add("c" + std::to_string(*r.text.color));
    }
    if (r.text.fontFamily != block.text.fontFamily && !r.text.fontFamily.empty()) {
        add("f" + r.text.fontFamily);
    }
    if (r.text.fontSize != block.text.fontSize) {
        add("z" + std::to_string(r.text.fontSize));
    }
    if (r.underline) {
        add("u");
    }
    if (r.strikethrough) {
        add("s");
    }
    if (r.decorationColor) {
        add("d" + std::to_string(*r.decorationColor));
    }
    if (r.background) {
        add("b" + std::to_string(*r.background));
    }
    if (r.script != ScriptPosition::normal) {
        add(r.script == ScriptPosition::superscript ? "sup" : "sub");
    }
    if (auto found = table_->lookup(name)) {
        return found;
    }
    auto tag = make(name);
    if (r.text.fontWeight != block.text.fontWeight) {
        tag->property_weight() = r.text.fontWeight;
    }
    if (r.text.italic != block.text.italic) {
        tag->property_style() = r.text.italic ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL;
    }
    if (r.text.color && r.text.color != block.text.color) {
        tag->property_foreground_rgba() = rgba(*r.text.color);
    }
    if (r.text.fontFamily != block.text.fontFamily && !r.text.fontFamily.empty()) {
        tag->property_family() = r.text.fontFamily;
    }
    if (r.text.fontSize != block.text.fontSize) {
        tag->property_size_points() = r.text.fontSize * 0.75;
    }
    if (r.underline) {
        tag->property_underline() = Pango::UNDERLINE_SINGLE;
    }
    if (r.strikethrough) {
        tag->property_strikethrough() = true;
    }
    if (r.decorationColor) {
        const auto colour = rgba(*r.decorationColor);
        g_object_set(tag->gobj(), "underline-rgba", colour.gobj(), "strikethrough-rgba",
                     colour.gobj(), nullptr);
    }
    if (r.background) {
        tag->property_background_rgba() = rgba(*r.background);
    }
    if (r.script != ScriptPosition::normal) {
        tag->property_rise() = (r.script == ScriptPosition::superscript ? 6 : -3) * PANGO_SCALE;
        tag->property_scale() = 0.7;
    }
    return tag;
}

bool EditorTagTable::coversLink(const Gtk::TextIter& iter) {
    for (const auto& tag : iter.get_tags()) {
        if (tag->property_name().get_value() == kLinkMarker) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrova::thought_editor::view
