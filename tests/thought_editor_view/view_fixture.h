// A document view in a real window under the virtual display, with helpers that type through
// GTK's own key path (so the input method sees the keys) and compare the buffer with the model.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/widgets/theme_runtime.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "gallery_support.h"
#include "support/gtk_pump.h"
#include "support/key_events.h"

namespace kestrova::thought_editor::view::testing {

// What the buffer must hold for a document: block i on line i, a task's check box and every
// embed as one anchor character.
inline std::string expectedBufferText(const Document& document) {
    std::string out;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const Block& b = *document.at(i);
        if (i > 0) {
            out += "\n";
        }
        if (!b.isTextBlock()) {
            out += "\uFFFC";
            continue;
        }
        if (b.kind == BlockKind::Task) {
            out += "\uFFFC";
        }
        out += toUtf8(bufferChars(b.text));
    }
    return out;
}

class ViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The built-in input method: dead keys and Ctrl+Shift+U hex entry with a preedit.
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    void TearDown() override {
        if (view) {
            window->remove();
        }
        view.reset();
        window.reset();
        editor.reset();
    }

    void open(Document document, DocumentViewHooks hooks = {}) {
        editor = std::make_unique<Editor>(std::move(document));
        installNoteEditHandlers(*editor);
        view = std::make_unique<DocumentView>(*editor, std::move(hooks));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 800);
        window->add(*view);
        window->show_all();
        view->grab_focus();
        gtk_test::pump(50);
    }

    // The buffer's text with the breaks between a long paragraph's display segments left out.
    std::string bufferText() const {
        auto b = view->get_buffer();
        std::string out;
        for (int line = 0; line < b->get_line_count(); ++line) {
            if (line > 0 && !view->binding().continuesBlock(line)) {
                out += "\n";
            }
            auto start = b->get_iter_at_line(line);
            auto end = start;
            if (!end.ends_line()) {
                end.forward_to_line_end();
            }
            out += b->get_slice(start, end, true);
        }
        return out;
    }
    void expectInSync(const std::string& where = {}) const {
        EXPECT_EQ(bufferText(), expectedBufferText(editor->document())) << where;
        EXPECT_EQ(view->binding().blockCount(), editor->document().size()) << where;
    }

    // The caret (or a selection) through the model, as a click would place it.
    void select(const DocumentPosition& base, const DocumentPosition& extent) {
        auto r = std::make_shared<ChangeSelectionRequest>();
        r->selection = DocumentSelection{base, extent};
        editor->execute(r);
    }
    void caret(const std::string& id, std::size_t offset) { select({id, offset}, {id, offset}); }

    // A key press and release through the view's own event path.
    void key(guint keyval, guint state = 0) {
        gtk_test::sendKey(GTK_WIDGET(view->gobj()), keyval, state);
    }
    void type(const std::string& ascii) {
        for (char c : ascii) {
            key(gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))));
        }
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<DocumentView> view;
};

// Every character's tag names, line by line, as runs of equal tags: what the view shows, tag for
// tag ("<column>:<names,> " where the names change).
inline std::vector<std::string> tagRunsPerLine(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
    std::vector<std::string> lines;
    for (int line = 0; line < buffer->get_line_count(); ++line) {
        std::string out;
        auto it = buffer->get_iter_at_line(line);
        std::string previous = "?";
        for (int col = 0; !it.is_end() && it.get_line() == line; ++col, it.forward_char()) {
            std::set<std::string> names;
            for (const auto& tag : it.get_tags()) {
                names.insert(tag->property_name().get_value());
            }
            std::string here;
            for (const auto& n : names) {
                here += n + ",";
            }
            if (here != previous) {
                out += std::to_string(col) + ":" + here + " ";
                previous = here;
            }
        }
        lines.push_back(out);
    }
    return lines;
}

}  // namespace kestrova::thought_editor::view::testing
