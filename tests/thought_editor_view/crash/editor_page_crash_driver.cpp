// Types into one note through the real editor page (key events through the text view and its
// input method) until it is killed. Usage: editor_page_crash_driver <database file> <seed>
// [paste <lines>]. Prints "READY <id>" once the note is on screen and "ACK <n>" after every
// draft write or save that reached the database, n being the number of characters it stored.
// Every character typed is the next of a fixed sequence, so the stored text must always be a
// prefix of it. With "paste", it pastes that many lines instead (`pastedLines`) and prints
// "READY" once the paste command has returned.
#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/creation/schema_creation.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "support/key_events.h"

using namespace kestrova;
using namespace kestrova::thought_editor;

namespace {

void say(const std::string& line) {
    const std::string out = line + "\n";
    // One write per line: a line is either wholly there or not at all when the process dies.
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, out.data(), out.size());
}

void pressKey(Gtk::Widget& widget, guint keyval) {
    gtk_test::sendKey(GTK_WIDGET(widget.gobj()), keyval);
}

// What the paste mode pastes; the test checks the stored note against the same text.
std::string pastedLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += (i > 0 ? "\n" : "") + ("pasted line " + std::to_string(i) + " with some words");
    }
    return text;
}

struct Driver {
    std::mt19937 random;
    view::ThoughtEditorPage* page = nullptr;
    int pasteLines = 0;
    bool ready = false;

    void tick() {
        auto* documentView = page->documentView();
        if (documentView == nullptr) {
            return;
        }
        if (pasteLines > 0) {
            if (!ready) {
                ready = true;
                documentView->grab_focus();
                const auto& first = *page->state().document().at(0);
                auto caret = std::make_shared<ChangeSelectionRequest>();
                caret->selection = DocumentSelection::collapsed({first.id, first.text.length()});
                auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
                paste->text = pastedLines(pasteLines);
                paste->parseMarkdown = true;
                documentView->submit({caret, paste});
                say("READY " + std::to_string(page->state().activeThoughtId()));
            }
            return;
        }
        if (!ready) {
            ready = true;
            documentView->grab_focus();
            auto buffer = documentView->get_buffer();
            auto end = buffer->get_iter_at_line(0);
            end.forward_to_line_end();
            buffer->place_cursor(end);
            say("READY " + std::to_string(page->state().activeThoughtId()));
        }
        const std::size_t length = page->state().document().at(0)->text.length();
        pressKey(*documentView, gdk_unicode_to_keyval(static_cast<guint32>('a' + length % 26)));
    }
    void scheduleNext() {
        std::uniform_int_distribution<int> pause(1, 60);
        Glib::signal_timeout().connect_once(
            [this] {
                tick();
                scheduleNext();
            },
            static_cast<unsigned>(pause(random)));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: editor_page_crash_driver <database> <seed>\n");
        return 2;
    }
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display\n");
        return 3;
    }
    Gtk::Main::init_gtkmm_internals();
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;

    db::AppDatabase database(argv[1]);
    db::installSchemaCreation(database);
    notes::ThoughtsRepository thoughts(database);
    ThoughtDraftRepository drafts(database);
    ThoughtEditorHistoryRepository history(database);
    PendingNoteWrites pending;
    ThoughtEditorServices services;
    services.database = &database;
    services.thoughts = &thoughts;
    services.drafts = &drafts;
    services.history = &history;
    services.pendingWrites = &pending;

    std::int64_t id = 1;
    auto existing = thoughts.getThoughtById(1);
    if (!runUntilComplete(std::move(existing))) {
        id = runUntilComplete(thoughts.create("Crash"));
    }
    Gtk::Window window;
    window.set_default_size(640, 480);
    view::ThoughtEditorPage page(id, services);
    page.state().setWriteObserver([](ThoughtEditorState::WriteKind, const ThoughtDraftSnapshot& s) {
        say("ACK " + std::to_string(s.plaintext.size()));
    });
    window.add(page);
    window.show_all();
    Driver driver{std::mt19937(static_cast<unsigned>(std::stoul(argv[2]))), &page};
    if (argc >= 5 && std::string(argv[3]) == "paste") {
        driver.pasteLines = std::stoi(argv[4]);
    }
    driver.scheduleNext();
    Glib::MainLoop::create()->run();
    return 0;
}
