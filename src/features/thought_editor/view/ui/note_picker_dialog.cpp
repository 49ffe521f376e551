/*
 * Shows a modal search dialog and reports the chosen note through a callback. Each change of the
 * query either starts an asynchronous search or matches titles at once, and both ways end in the
 * same method that refills the list. The shown notes and the list rows are kept in the same order,
 * so the selected row's index finds the note. A shared counter outlives the dialog and lets a late
 * answer see that it is no longer wanted.
 */
#include "features/thought_editor/view/ui/note_picker_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>

#include <gtkmm/scrolledwindow.h>
#include "features/thought_editor/view/app_dialog_layout.h"
#include "features/thought_editor/view/ui/app_dialog_gate.h"

namespace kestrova::thought_editor::view {

namespace {

// The search's answer reaches the list only while it is the newest query of a dialog still open.
Task<void> searchAndShow(NotePickerSearch search, std::string query,
                         std::shared_ptr<int> generation, int asked,
                         std::function<void(std::vector<formulas::NotePickerEntry>)> show) {
    std::vector<formulas::NotePickerEntry> found;
    try {
        auto searching = search(std::move(query));
        found = co_await std::move(searching);
    } catch (const std::exception&) {
        found.clear();  // a failed search shows no match; the next key searches again
    }
    // The callback holds a plain pointer to the dialog, so this test must come before the call.
    // Queries are numbered from 1, so the -1 written by the destructor matches none of them.
    if (*generation == asked) {
        show(std::move(found));
    }
}

}  // namespace

NotePickerDialog::NotePickerDialog(Gtk::Window* parent,
                                   std::vector<formulas::NotePickerEntry> notes,
                                   NotePickerSearch search)
    : notes_(std::move(notes)), searchNotes_(std::move(search)) {
    set_title("Link to a note");
    set_modal(true);
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    // Placed like the app's other palette sheets: near the top centre of the window.
    int width = 0;
    int height = 0;
    if (parent != nullptr) {
        parent->get_size(width, height);
    }
    // Without a parent the size is still 0 by 0, so the layout is worked out for an 800 by 600
    // window.
    const auto layout = appDialogLayout(width > 0 ? width : 800, height > 0 ? height : 600, true);
    if (layout.fullScreen && parent != nullptr) {
        set_default_size(width, height);
    } else {
        set_default_size(static_cast<int>(std::min(layout.width, 420.0)), 420);
    }
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("Link", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    search_.set_placeholder_text("Search notes");
    search_.signal_search_changed().connect([this] { refill(); });
    // Enter in the search field answers like "Link". As showNotes selects the first row, typing
    // and pressing Enter picks the top match.
    search_.signal_activate().connect([this] { response(Gtk::RESPONSE_OK); });
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow*) { response(Gtk::RESPONSE_OK); });
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->add(list_);
    scroller->set_vexpand(true);
    get_content_area()->pack_start(search_, false, false, 6);
    get_content_area()->pack_start(*scroller, true, true, 0);
    refill();
    show_all();
}

NotePickerDialog::~NotePickerDialog() {
    *generation_ = -1;
}

void NotePickerDialog::refill() {
    const std::string query = search_.get_text().raw();
    // The counter rises for title matches too, so clearing the field also outdates a search still
    // running.
    const int asked = ++*generation_;
    // A query of only spaces and tabs never reaches the search; it goes to the title match.
    if (searchNotes_ && query.find_first_not_of(" \t") != std::string::npos) {
        spawn(searchAndShow(searchNotes_, query, generation_, asked,
                            [this](std::vector<formulas::NotePickerEntry> found) {
                                showNotes(std::move(found));
                            }),
              "searching notes to link");
        return;
    }
    showNotes(formulas::matchNotesByTitle(notes_, query));
}

void NotePickerDialog::showNotes(std::vector<formulas::NotePickerEntry> notes) {
    for (auto* row : list_.get_children()) {
        // The list box wraps each appended label in a row of its own making, so destroying the row
        // takes the label with it.
        gtk_widget_destroy(row->gobj());
    }
    // The rows below are built from shown_ in order; chosen depends on the two matching.
    shown_ = std::move(notes);
    for (const auto& note : shown_) {
        const std::string title = note.title.value_or("");
        auto* label = Gtk::manage(new Gtk::Label(title.empty() ? "Untitled" : title));
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_margin_start(8);
        label->set_margin_top(6);
        label->set_margin_bottom(6);
        list_.append(*label);
    }
    list_.show_all();
    if (auto* first = list_.get_row_at_index(0)) {
        list_.select_row(*first);
    }
}

std::optional<formulas::NotePickerEntry> NotePickerDialog::chosen() const {
    auto* row = const_cast<Gtk::ListBox&>(list_).get_selected_row();
    if (row == nullptr || row->get_index() < 0 ||
        static_cast<std::size_t>(row->get_index()) >= shown_.size()) {
        // With no match there is no selected row, so "Link" then reports nothing, just as Cancel
        // does.
        return std::nullopt;
    }
    return shown_[static_cast<std::size_t>(row->get_index())];
}

void pickNoteWithDialog(Gtk::Window* parent, std::vector<formulas::NotePickerEntry> notes,
                        std::function<void(std::optional<formulas::NotePickerEntry>)> done,
                        NotePickerSearch search) {
    // Never two palette sheets at a time.
    if (!AppDialogGate::tryOpen()) {
        // The callback runs before this function returns here, so a caller must be ready for an
        // immediate answer.
        done(std::nullopt);
        return;
    }
    auto dialog = std::make_shared<NotePickerDialog>(parent, std::move(notes), std::move(search));
    // The response handler keeps the holder, the holder keeps the dialog, and the dialog keeps the
    // handler. This ring is what keeps the dialog alive after the function returns, until the
    // holder is reset.
    auto holder = std::make_shared<std::shared_ptr<NotePickerDialog>>(dialog);
    dialog->signal_response().connect([holder, done = std::move(done)](int response) {
        auto self = *holder;
        if (!self) {
            return;
        }
        // The pick is copied out while the dialog still stands. The gate is closed before the
        // callback runs, so the callback may open another sheet.
        const auto picked = response == Gtk::RESPONSE_OK ? self->chosen() : std::nullopt;
        self->hide();
        AppDialogGate::close();
        // Released after this handler returns, never inside it.
        Glib::signal_idle().connect_once([holder] { holder->reset(); });
        done(picked);
    });
}

}  // namespace kestrova::thought_editor::view
