// The page's note actions: the header's "Note actions" button and menu, the flows behind its
// buttons, the share sheet and copying the whole note.
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/async/completer.h"
#include "design/widgets/copy_feedback_port.h"
#include "document/conversions.h"
#include "features/thought_editor/view/clipboard_guard.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {
namespace {

// A dialog answers through a completer; it is let go on the next idle, never inside its own
// response signal.
Task<bool> askToDelete(Gtk::Window* parent, DeleteDialogText text) {
    // The handler below completes a copy of this completer while the coroutine waits on the
    // original, so copies have to share one answer.
    Completer<bool> answered;
    // Markup is off, so characters such as & or < in the title show as they are. No stock buttons
    // are asked for; the two are added by hand below.
    auto dialog = std::make_shared<Gtk::MessageDialog>(text.title, false, Gtk::MESSAGE_QUESTION,
                                                       Gtk::BUTTONS_NONE, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_secondary_text(text.body);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Delete", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("destructive-action");
    dialog->signal_response().connect([dialog, answered](int response) mutable {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog, answered, response]() mutable {
            // Only the Delete button's id counts as yes. Cancel, Escape and closing the window
            // arrive as other ids and answer false.
            answered.complete(response == Gtk::RESPONSE_ACCEPT);
            dialog.reset();
        });
    });
    dialog->show();
    co_return co_await answered.future();
}

// The values double as dialog response ids: copy is 1 and pdf is 2. GTK's own responses are
// negative, so closing the dialog can't be mistaken for a choice.
enum class ShareChoice { none, copy, pdf };

// `canExportPdf`: the page has the export (the media feature is composed).
Task<ShareChoice> askHowToShare(Gtk::Window* parent, bool canExportPdf) {
    Completer<ShareChoice> answered;
    auto dialog = std::make_shared<Gtk::Dialog>("Share", true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    auto* area = dialog->get_content_area();
    area->set_spacing(6);
    area->set_margin_start(12);
    area->set_margin_end(12);
    area->set_margin_top(12);
    area->set_margin_bottom(12);
    for (auto [title, subtitle, choice] :
         {std::tuple{"Copy text", "Copy the note as Markdown", ShareChoice::copy},
          std::tuple{"Export as PDF", "A formatted document with your styling",
                     ShareChoice::pdf}}) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        auto* head = Gtk::manage(new Gtk::Label(title));
        head->set_xalign(0);
        auto* sub = Gtk::manage(new Gtk::Label(subtitle));
        sub->set_xalign(0);
        sub->get_style_context()->add_class("dim-label");
        box->pack_start(*head, false, false);
        box->pack_start(*sub, false, false);
        button->add(*box);
        button->set_relief(Gtk::RELIEF_NONE);
        // The button holds a box of two labels instead of a label of its own, so its accessible
        // name is set by hand.
        button->get_accessible()->set_name(title);
        // Without the export the PDF row stays in view but can't be pressed.
        button->set_sensitive(choice == ShareChoice::copy || canExportPdf);
        // A plain pointer is enough, as the button sits inside the dialog it answers. The choice
        // is sent as its number, which the response handler below turns back into a ShareChoice.
        button->signal_clicked().connect(
            [d = dialog.get(), choice = choice] { d->response(static_cast<int>(choice)); });
        area->pack_start(*button, false, false);
    }
    dialog->signal_response().connect([dialog, answered](int response) mutable {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog, answered, response]() mutable {
            answered.complete(response == static_cast<int>(ShareChoice::copy)  ? ShareChoice::copy
                              : response == static_cast<int>(ShareChoice::pdf) ? ShareChoice::pdf
                                                                               : ShareChoice::none);
            dialog.reset();
        });
    });
    // The rows are built by hand and GTK 3 widgets start hidden, so plain show() would leave them
    // out.
    dialog->show_all();
    co_return co_await answered.future();
}

}  // namespace

// Builds the two hosts the note actions work through: actionsHost_, which the flows started by
// runNoteAction use for toasts, dialogs and data, and the menu host, which says what the menu
// offers. The wired entries are chosen once, here, so ai_ has to exist before this call for the AI
// entries to be among them.
void ThoughtEditorPage::buildNoteActions() {
    auto host = std::make_shared<NoteActionsHost>();
    host->thoughts = thoughts_;
    host->database = database_;
    // The shared flag is captured instead of the page, so a flow that outlasts the page can still
    // ask whether it is there.
    host->mounted = [alive = alive_] { return *alive; };
    host->toast = [this, alive = alive_](EditorToast toast) {
        if (!*alive) {
            return;
        }
        if (options_.actionToast) {
            options_.actionToast(*this, toast);
        } else {
            showToast(toast.message);
        }
    };
    if (options_.rootToast) {
        // Holds a copy of the root callback and nothing of the page, so it still works after the
        // page is gone, when the toast hook above stays quiet.
        host->rootToast = [root = options_.rootToast](EditorToast toast) { root(toast); };
    }
    // The option replaces the built-in dialog. When the page's toplevel is not a window the cast
    // gives null, and askToDelete then shows the dialog without a parent.
    host->confirmDelete = [this](DeleteDialogText text) {
        if (options_.confirmDelete) {
            return options_.confirmDelete(std::move(text));
        }
        return askToDelete(dynamic_cast<Gtk::Window*>(get_toplevel()), std::move(text));
    };
    if (options_.leaveEditor) {
        host->leaveEditor = [this, alive = alive_] {
            if (*alive) {
                leaveOnce();
            }
        };
    }
    host->sensitiveHidden = [this] { return options_.vaultHidden && options_.vaultHidden(); };
    if (options_.beginSensitiveMark) {
        host->beginSensitiveMark = [this] { return options_.beginSensitiveMark(*this); };
    }
    if (options_.ensureSensitiveShown) {
        host->ensureSensitiveShown = [this] { return options_.ensureSensitiveShown(*this); };
    }
    host->embedded = options_.embedded;
    actionsHost_ = host;

    NoteActionsMenuHost menu;
    menu.thoughts = thoughts_;
    menu.timers = timers_;
    menu.note = [this] { return state_->currentThought(); };
    menu.sensitiveFolders = options_.sensitiveFolders;
    // The exact opposite of host->sensitiveHidden, so the two have to change together. Without a
    // vaultHidden option nothing is hidden and sensitive notes are included.
    menu.includeSensitive = [this] { return !(options_.vaultHidden && options_.vaultHidden()); };
    menu.wired = {NoteAction::pin, NoteAction::sensitive, NoteAction::archive, NoteAction::remove,
                  NoteAction::share};
    menu.run = [this](NoteAction action, const db::Thought& note) { runNoteAction(action, note); };
    menu.isSourcePane = options_.isSourcePane;
    if (options_.isSourcePane) {
        menu.wired.insert(NoteAction::removeSource);
    }
    if (ai_ && ai_->formatAvailable()) {
        menu.wired.insert(NoteAction::aiFormat);
    }
    if (ai_ && ai_->chatAvailable()) {
        menu.wired.insert(NoteAction::aiChat);
    }
    if (options_.processNote) {
        menu.wired.insert(NoteAction::process);
    }
    if (options_.openStarMap) {
        menu.wired.insert(NoteAction::starMap);
        menu.starMapGlyph = options_.starMapGlyph;
    }
    // Unlike the wired set, these facts are read from the options and the AI layer at each call,
    // so they follow a formatting run that starts or ends later.
    menu.adjustFacts = [this](NoteActionsFacts& facts) {
        facts.showStarMap = options_.starMapShown && options_.starMapShown();
        if (!ai_) {
            return;
        }
        facts.aiFormatAvailable = ai_->formatAvailable();
        facts.aiReviewActive = ai_->formatRun() != nullptr && ai_->formatRun()->busy();
        facts.aiChatAvailable = ai_->chatAvailable();
    };
    menu.openNote = [this](std::int64_t id) { navigateToThought(id); };
    // Before the page is realized it has no real allocation, so no size is given instead of a
    // misleading one.
    menu.paneSize = [this]() -> std::optional<std::pair<double, double>> {
        if (!get_realized()) {
            return std::nullopt;
        }
        return std::pair<double, double>(get_allocated_width(), get_allocated_height());
    };
    // The menu is made before the press handler is set, because the handler goes straight to
    // actionsMenu_.
    actionsMenu_ = std::make_unique<NoteActionsMenu>(actions_, std::move(menu));
    actions_.setOnPressed([this] { actionsMenu_->toggle(); });
}

// Sends a chosen action to its flow. The asynchronous ones go to spawn with a label saying what
// was under way; share and the two AI actions are called directly. Without a thought store or
// actionsHost_ nothing runs, not even the actions that use neither.
void ThoughtEditorPage::runNoteAction(NoteAction action, const db::Thought& note) {
    if (thoughts_ == nullptr || actionsHost_ == nullptr) {
        return;
    }
    switch (action) {
        case NoteAction::pin:
            spawn(togglePin(actionsHost_, note), "pinning a note");
            break;
        case NoteAction::archive:
            // The note's own flag picks the direction, so one menu entry both archives a note and
            // restores an archived one.
            spawn(note.archived ? restoreArchived(actionsHost_, note)
                                : archiveWithUndo(actionsHost_, note),
                  "archiving a note");
            break;
        case NoteAction::remove:
            spawn(confirmAndDelete(actionsHost_, note, options_.isSourcePane), "deleting a note");
            break;
        case NoteAction::sensitive: {
            // The folders are asked for at the moment of the action, not kept from when the menu
            // was built.
            const auto folders =
                options_.sensitiveFolders ? options_.sensitiveFolders() : std::set<std::int64_t>{};
            // The optional is tested before it is dereferenced, so a note without a folder gives
            // false. With folders {3, 7}, riverId 7 gives true and 5 gives false.
            const bool inSensitiveFolder = note.riverId && folders.contains(*note.riverId);
            spawn(toggleSensitive(actionsHost_, note, inSensitiveFolder), "marking a note");
            break;
        }
        case NoteAction::share:
            shareNote();
            break;
        case NoteAction::aiFormat:
            if (ai_ && ai_->formatRun() != nullptr) {
                ai_->formatRun()->handlePressed();
            }
            break;
        case NoteAction::aiChat:
            if (ai_) {
                ai_->sheet().open();
            }
            break;
        case NoteAction::starMap:
            spawn(openInStarMap(note.id), "opening the star map");
            break;
        case NoteAction::process:
            spawn(processNote(note), "processing a note");
            break;
        case NoteAction::removeSource:
            spawn(removeAsSource(actionsHost_, note), "removing a source");
            break;
    }
}

// The note is taken by value because the coroutine goes on after the caller's reference may have
// ended.
Task<void> ThoughtEditorPage::processNote(db::Thought note) {
    // The pane shows what is saved: the edits still pending go in first.
    auto alive = alive_;
    // The page can be destroyed during this wait. The local copy of the flag survives in the
    // coroutine's frame and is read before any member.
    co_await state_->saveImmediately();
    if (*alive && options_.processNote) {
        // Hands over the row as it stands after the save; the copy that came in serves only when
        // there is no current thought.
        options_.processNote(state_->currentThought().value_or(note));
    }
}

Task<void> ThoughtEditorPage::openInStarMap(std::int64_t thoughtId) {
    // The map shows what is saved: the edits still pending go in first.
    auto alive = alive_;
    co_await state_->saveImmediately();
    if (*alive && options_.openStarMap) {
        options_.openStarMap(thoughtId);
    }
}

void ThoughtEditorPage::shareNote() {
    if (!state_->currentThought()) {
        return;
    }
    // The lambda captures nothing on purpose: a coroutine reads captures through the closure,
    // which is gone once shareNote returns. Parameters are copied into the coroutine's frame and
    // stay valid.
    auto run = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive) -> Task<void> {
        // Asked once and used twice: it enables the PDF row and guards the export after the
        // answer.
        const bool canExport = page->media_ && page->media_->exportPdf;
        auto asking = askHowToShare(dynamic_cast<Gtk::Window*>(page->get_toplevel()), canExport);
        const ShareChoice choice = co_await std::move(asking);
        // The dialog may have outlasted the page, so the flag is tested before the page pointer is
        // used again.
        if (!*alive) {
            co_return;
        }
        if (choice == ShareChoice::copy) {
            page->copyNote();
        } else if (choice == ShareChoice::pdf && canExport) {
            // The same export as the header's button.
            page->media_->exportPdf(*page, page->title_.get_text());
        }
    };
    spawn(run(this, alive_), "sharing a note");
}

void ThoughtEditorPage::copyNote() {
    const auto& row = state_->currentThought();
    if (row && row->isSensitive && options_.vaultHidden && options_.vaultHidden()) {
        return;  // a hidden sensitive note never reaches the clipboard
    }
    try {
        // Title and body come from the live field and document, not from the stored row, so edits
        // not yet saved are copied too.
        const auto text =
            noteClipboardText(title_.get_text(), documentToMarkdown(state_->document()));
        if (!text) {
            showToast("Nothing to copy");
            return;
        }
        Gtk::Clipboard::get()->set_text(*text);
        // Beside the caret when the note's text has one, else beside the page's header.
        std::optional<Gdk::Rectangle> anchor;
        if (view_ && state_->editor().selection()) {
            if (const auto caret = view_->caretRect()) {
                int x = 0;
                int y = 0;
                // The caret is measured in the view's coordinates and the feedback is placed in
                // the page's. If they can't be translated the anchor stays empty and the header is
                // used.
                if (view_->translate_coordinates(*this, static_cast<int>(caret->x),
                                                 static_cast<int>(caret->y), x, y)) {
                    // The casts cut off fractions, and a side of at least 1 keeps the rectangle
                    // from being empty: a caret 0.6 wide and 18.7 high becomes 1 by 18.
                    anchor = Gdk::Rectangle(x, y, std::max(1, static_cast<int>(caret->width)),
                                            std::max(1, static_cast<int>(caret->height)));
                }
            }
        }
        design::showCopiedFeedback(*this, "Note copied", anchor);
    } catch (const std::exception& e) {
        g_warning("copying a note failed: %s", e.what());
        if (options_.actionToast) {
            options_.actionToast(*this, EditorToast{"Unable to copy note", true, "error"});
        } else {
            showToast("Unable to copy note");
        }
    }
}

}  // namespace kestrova::thought_editor::view
