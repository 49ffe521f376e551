// Colours a code block's text inside a GtkTextBuffer: one tag per colour and slant, named
// "kv-code-syntax:#rrggbb" (":italic" for comments and quotes), made on first use in the
// buffer's tag table. Re-applying first clears the block's earlier syntax tags, so it serves
// every re-colouring (text edits, a language change, a theme change).
#pragma once

#include <gtkmm/textbuffer.h>

#include <string>
#include <vector>

#include "features/thought_editor/code/logic/code_syntax.h"

namespace kestrova::thought_editor::code {

inline constexpr const char* kCodeSyntaxTagPrefix = "kv-code-syntax:";

// `blockStart` is where the block's text starts in the buffer, `blockText` that text as the
// model holds it (UTF-16; the runs' offsets count in it). Each buffer character is one code
// point, so offsets past surrogate pairs are mapped.
void applyCodeSyntaxTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer,
                         const Gtk::TextIter& blockStart, const std::u16string& blockText,
                         const std::vector<CodeSyntaxRun>& runs);

// Removes every syntax tag from [start, end).
void clearCodeSyntaxTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                         const Gtk::TextIter& end);

}  // namespace kestrova::thought_editor::code
