/*
 * Turns runs counted in UTF-16 units into text tags placed by buffer character. Applying maps the
 * offsets, clears the block's old syntax tags, then sets one tag per run, reusing tags by name
 * from the buffer's table.
 */
#include "features/thought_editor/code/ui/code_syntax_tags.h"

#include <gtkmm/texttagtable.h>

#include <fmt/format.h>

namespace kestrova::thought_editor::code {

namespace {

Glib::RefPtr<Gtk::TextTag> tagFor(const Glib::RefPtr<Gtk::TextBuffer>& buffer,
                                  const CodeSyntaxStyle& style) {
    // The mask keeps the low 24 bits: 0xFF00A0FF in italics becomes
    // "kv-code-syntax:#00a0ff:italic".
    const std::string name = fmt::format("{}#{:06x}{}", kCodeSyntaxTagPrefix,
                                         style.color & 0xFFFFFFu, style.italic ? ":italic" : "");
    auto table = buffer->get_tag_table();
    // Tag names are unique within a table, so creating an existing one again would fail.
    if (auto existing = table->lookup(name))
        return existing;
    auto tag = buffer->create_tag(name);
    Gdk::RGBA rgba;
    rgba.set_rgba(design::redOf(style.color) / 255.0, design::greenOf(style.color) / 255.0,
                  design::blueOf(style.color) / 255.0, design::opacityOf(style.color));
    tag->property_foreground_rgba() = rgba;
    if (style.italic)
        tag->property_style() = Pango::STYLE_ITALIC;
    return tag;
}

}  // namespace

void clearCodeSyntaxTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                         const Gtk::TextIter& end) {
    std::vector<Glib::RefPtr<Gtk::TextTag>> ours;
    buffer->get_tag_table()->foreach ([&](const Glib::RefPtr<Gtk::TextTag>& tag) {
        // Matches the prefix at position 0 only, so other tags keep their place. The tags leave
        // the range but stay in the table for reuse.
        if (tag->property_name().get_value().rfind(kCodeSyntaxTagPrefix, 0) == 0)
            ours.push_back(tag);
    });
    for (const auto& tag : ours)
        buffer->remove_tag(tag, start, end);
}

void applyCodeSyntaxTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer,
                         const Gtk::TextIter& blockStart, const std::u16string& blockText,
                         const std::vector<CodeSyntaxRun>& runs) {
    // Buffer character (code point) offset of every UTF-16 offset of the block.
    std::vector<int> charAt(blockText.size() + 1, 0);
    int chars = 0;
    for (std::size_t u = 0; u < blockText.size(); ++u) {
        charAt[u] = chars;
        // The second half of a surrogate pair shares its character's offset: units a, D83D, DE00,
        // b map to 0, 1, 1, 2, and the end to 3. A lone half counts as one character.
        const bool trailingHalf = blockText[u] >= 0xDC00 && blockText[u] <= 0xDFFF && u > 0 &&
                                  blockText[u - 1] >= 0xD800 && blockText[u - 1] <= 0xDBFF;
        if (!trailingHalf)
            ++chars;
        else
            charAt[u] = chars - 1;
    }
    // The extra entry lets a run end exactly at the end of the text.
    charAt[blockText.size()] = chars;

    const int base = blockStart.get_offset();
    Gtk::TextIter end = buffer->get_iter_at_offset(base + chars);
    clearCodeSyntaxTags(buffer, blockStart, end);
    for (const CodeSyntaxRun& run : runs) {
        // Skips empty runs and those past the text, which would index outside charAt.
        if (run.start >= run.end || run.end > blockText.size())
            continue;
        buffer->apply_tag(tagFor(buffer, run.style),
                          buffer->get_iter_at_offset(base + charAt[run.start]),
                          buffer->get_iter_at_offset(base + charAt[run.end]));
    }
}

}  // namespace kestrova::thought_editor::code
