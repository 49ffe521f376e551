#include "app/ui/unsaved_notes_prompt.h"

#include <gio/gio.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <deque>

#include "app/frame/ui/custom_snackbar.h"
#include "app/frame/ui/global_overlay.h"
#include "app/startup/kept_note_copies.h"
#include "app/widgets/max_width_alert_dialog.h"
#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "design/color.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/surfaces.h"

namespace kestrova::app {

std::string unsavedNotesMessage(const thought_editor::UnsavedNoteCopies& unsaved) {
    const auto& notes = unsaved.notes();
    std::string text = notes.size() == 1 ? "The latest changes to one note could not be saved."
                                         : "The latest changes to " + std::to_string(notes.size()) +
                                               " notes could not be saved.";
    std::string reason;
    std::size_t copied = 0;
    for (const auto& [id, note] : notes) {
        const char* unnamed = id < 0 ? "New note" : "Untitled note";  // below zero: never made
        text += "\n\n• " + (note.title.empty() ? std::string(unnamed) : note.title);
        if (note.copy.empty()) {
            text += " (no copy could be written)";
        } else {
            text += ": a copy is in " + note.copy.string();
            if (note.copyIsTemporary) {
                // Its own folder refused it too (the same full or read-only disk).
                text += " (a temporary folder: logging out or restarting empties it)";
            }
        }
        copied += note.copy.empty() ? 0 : 1;
        if (reason.empty()) {
            reason = note.reason;
        }
    }
    if (!reason.empty()) {
        text += "\n\n" + reason;
    }
    if (copied == notes.size()) {
        text += "\n\nIf you close now, the text stays only in those copies.";
    } else if (copied == 0) {
        text += "\n\nIf you close now, these changes are lost.";
    } else {
        text +=
            "\n\nIf you close now, the text stays only in the copies listed; the changes "
            "without a copy are lost.";
    }
    return text;
}

void copyUnsavedNotesToClipboard(const thought_editor::UnsavedNoteCopies& unsaved) {
    auto clipboard = Gtk::Clipboard::get();
    clipboard->set_text(thought_editor::unsavedNotesClipboardText(unsaved.notes()));
    // The app is about to quit: a clipboard manager keeps the text once the app is gone.
    clipboard->set_can_store();
    clipboard->store();
}

std::string captureAtCloseMessage(const std::string& text) {
    const std::string_view trimmed = text::trim(text);
    const std::string_view line = trimmed.substr(0, trimmed.find('\n'));
    // Its first line, cut at 80 characters, stands for the text.
    const glong length = g_utf8_strlen(line.data(), static_cast<gssize>(line.size()));
    const char* end = g_utf8_offset_to_pointer(line.data(), std::min<glong>(length, 80));
    std::string shown(line.data(), static_cast<std::size_t>(end - line.data()));
    if (shown.size() < trimmed.size()) {
        shown += "…";
    }
    return "The text in the New note field is not a note yet: “" + shown +
           "”\n\nSave it as a note before closing, or discard it.";
}

namespace {

// The system's close: the capture's words go into a note (or its copy, on a full disk); the
// notes the database refused are in their copies already, offered back at the next start.
Task<bool> keepEverythingAndClose(std::shared_ptr<home::CaptureAtClose> capture,
                                  bool captureTyped) {
    if (captureTyped && capture->saveAsNote) {
        bool kept = false;
        try {
            auto saving = capture->saveAsNote();
            kept = co_await std::move(saving);
        } catch (...) {
            debugLog("The capture field's text was not saved at the system's close: ", {},
                     std::current_exception());
        }
        if (!kept) {
            debugLog("The capture field's text could not be kept at the system's close");
        }
    }
    co_return true;
}

}  // namespace

Task<bool> confirmCloseWithUnsavedNotes(Gtk::Window* parent,
                                        std::shared_ptr<thought_editor::PendingNoteWrites> writes,
                                        std::shared_ptr<home::CaptureAtClose> capture,
                                        std::shared_ptr<SystemCloseRequest> system) {
    if (writes) {
        auto flushing = writes->waitForAll();
        co_await std::move(flushing);
        auto copying = writes->unsaved().settled();
        co_await std::move(copying);
    }
    const bool notesUnsaved = writes && !writes->unsaved().empty();
    const std::string typed = capture && capture->text ? capture->text() : std::string();
    const bool captureTyped = !text::trim(typed).empty();
    if (!notesUnsaved && !captureTyped) {
        co_return true;
    }
    if (system && system->requested()) {
        auto keeping = keepEverythingAndClose(capture, captureTyped);
        co_return co_await std::move(keeping);
    }
    MaxWidthAlertDialog dialog(parent, "Close without saving?", 520);
    std::string message = notesUnsaved ? unsavedNotesMessage(writes->unsaved()) : std::string();
    if (captureTyped) {
        message += (message.empty() ? "" : "\n\n") + captureAtCloseMessage(typed);
    }
    dialog.body().setMessage(message);
    // Outside the branch: the button's action reads it for as long as the dialog shows.
    Gtk::Button* copyButton = nullptr;
    if (notesUnsaved) {
        // A way to keep the text that needs no disk: paste it into another program. The dialog
        // stays, so the user still chooses whether to close.
        copyButton = &dialog.body().addAction("Copy text", [writes, &copyButton] {
            copyUnsavedNotesToClipboard(writes->unsaved());
            copyButton->set_label("Text copied");
        });
        copyButton->set_tooltip_text("Puts the text of these notes on the clipboard");
    }
    constexpr int kSaveAsNote = 1;
    if (captureTyped) {
        dialog.addAction("Discard", Gtk::RESPONSE_REJECT, false, true);
        dialog.addAction("Save as note", kSaveAsNote);
        dialog.addAction("Keep editing", Gtk::RESPONSE_CANCEL, true);
    } else {
        dialog.addAction("Close anyway", Gtk::RESPONSE_ACCEPT, false, true);
        dialog.addAction("Keep open", Gtk::RESPONSE_CANCEL, true);
    }
    dialog.set_default_response(Gtk::RESPONSE_CANCEL);
    // The system's close while the question shows answers it as keeping everything does.
    struct Connection {
        sigc::connection connection;
        ~Connection() { connection.disconnect(); }
    } systemAsked;
    if (system) {
        systemAsked.connection = system->signalRequested().connect([&dialog, captureTyped] {
            dialog.response(captureTyped ? kSaveAsNote : Gtk::RESPONSE_ACCEPT);
        });
    }
    auto showing = dialog.showAndWait();
    const int response = co_await std::move(showing);
    systemAsked.connection.disconnect();
    if (response == kSaveAsNote) {
        dialog.hide();
        if (!capture->saveAsNote) {
            co_return system && system->requested();
        }
        // The window stays when neither the database nor a copy took the text: it is back in
        // the field, and the capture's own message says so. Not at the system's close, which
        // cannot wait for the user.
        auto saving = capture->saveAsNote();
        const bool saved = co_await std::move(saving);
        co_return saved || (system && system->requested());
    }
    co_return response == Gtk::RESPONSE_ACCEPT || response == Gtk::RESPONSE_REJECT ||
        (system && system->requested());
}

namespace {

// One kept copy at a time, over the page; the next one follows when this one is settled. It
// floats over whatever lies below, so it paints a card of the theme's own, opaque, with a shadow.
class KeptCopyCard : public design::DecoratedBin {
  public:
    // Room around the card's face for its shadow.
    static constexpr int kShadowRoom = 12;

    KeptCopyCard(std::shared_ptr<notes::ThoughtsRepository> thoughts,
                 std::deque<KeptNoteCopy> copies, std::function<void(std::int64_t)> openNote)
        : thoughts_(std::move(thoughts)),
          copies_(std::move(copies)),
          openNote_(std::move(openNote)),
          content_(Gtk::ORIENTATION_VERTICAL, 12),
          buttons_(Gtk::ORIENTATION_HORIZONTAL, 8),
          restore_("Restore"),
          open_("Open beside the note"),
          dismiss_("Dismiss") {
        set_name("kept-note-copy-card");
        get_style_context()->add_class("kept-note-copy-card");
        content_.set_margin_start(kShadowRoom + 20);
        content_.set_margin_end(kShadowRoom + 20);
        content_.set_margin_top(kShadowRoom + 18);
        content_.set_margin_bottom(kShadowRoom + 18);
        add(content_);
        message_.set_line_wrap(true);
        message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        message_.set_xalign(0);
        message_.set_max_width_chars(60);
        content_.pack_start(message_, Gtk::PACK_SHRINK);
        // Clicked, never focused: the keyboard stays where the user types.
        for (Gtk::Button* button : {&restore_, &open_, &dismiss_}) {
            button->set_can_focus(false);
            buttons_.pack_end(*button, Gtk::PACK_SHRINK);
        }
        open_.set_no_show_all(true);
        restore_.get_style_context()->add_class("suggested-action");
        content_.pack_start(buttons_, Gtk::PACK_SHRINK);
        restore_.signal_clicked().connect([this] { restore(); });
        open_.signal_clicked().connect([this] { openBeside(); });
        dismiss_.signal_clicked().connect([this] {
            dismissKeptNoteCopy(copies_.front());
            next();
        });
        showFirst();
        show_all();
    }
    ~KeptCopyCard() override { *alive_ = false; }

    const KeptNoteCopy& shown() const { return copies_.front(); }

  protected:
    // A card that moves (the window or its columns changed size) leaves its old place to be
    // painted again, or the screen keeps a stale strip of it beside the new one.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        const Gtk::Allocation before = get_allocation();
        design::DecoratedBin::on_size_allocate(allocation);
        if (Gtk::Widget* parent = get_parent();
            parent != nullptr &&
            (before.get_x() != allocation.get_x() || before.get_y() != allocation.get_y() ||
             before.get_width() != allocation.get_width())) {
            parent->queue_draw_area(before.get_x(), before.get_y(), before.get_width(),
                                    before.get_height());
        }
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto& t = theme();
        const double x = kShadowRoom;
        const double y = kShadowRoom;
        const double w = get_allocated_width() - 2.0 * kShadowRoom;
        const double h = get_allocated_height() - 2.0 * kShadowRoom;
        const double radius = t.card.radius;
        design::cairo::boxShadow(cr, x, y, w, h, radius,
                                 t.card.shadow.value_or(design::withOpacity(design::kBlack, 0.12)),
                                 0, 4, 16, 0);
        design::cairo::roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
        // The theme's card is slightly see-through; over text it must not let that show.
        design::cairo::setColor(cr, design::alphaBlend(t.card.color, t.scaffold | design::kBlack));
        cr->fill_preserve();
        cr->set_line_width(1);
        design::cairo::setColor(cr, t.card.border.value_or(t.divider));
        cr->stroke();
        return Gtk::EventBox::on_draw(cr);
    }

  private:
    static std::string nameOf(const KeptNoteCopy& copy) {
        if (copy.title.empty()) {
            return copy.thoughtId < 0 ? std::string("A new note") : std::string("An untitled note");
        }
        return "“" + copy.title + "”";
    }

    void showFirst() {
        const KeptNoteCopy& copy = copies_.front();
        // Text kept for a note that was never made has no note to open beside it.
        open_.set_visible(copy.thoughtId > 0);
        message_.set_text(
            copy.thoughtId < 0
                ? nameOf(copy) +
                      " typed in an earlier session could not be saved. A copy of it was kept "
                      "on this device; Restore makes it a note."
                : nameOf(copy) +
                      " has changes from an earlier session that could not be saved. A copy of "
                      "them was kept on this device.");
        set_sensitive(true);
    }

    void next() {
        copies_.pop_front();
        if (copies_.empty()) {
            if (auto* overlay = GlobalOverlay::of(*this)) {
                overlay->removeFloating(this);
            }
            return;
        }
        showFirst();
    }

    void restore() {
        std::error_code error;
        if (!std::filesystem::exists(copies_.front().file, error)) {
            next();  // saved since, which removed the copy: nothing older may overwrite it
            return;
        }
        set_sensitive(false);
        spawn(restoring(this, alive_, thoughts_, copies_.front()), "restore kept note copy");
    }

    static Task<void> restoring(KeptCopyCard* self, std::shared_ptr<bool> alive,
                                std::shared_ptr<notes::ThoughtsRepository> thoughts,
                                KeptNoteCopy copy) {
        std::exception_ptr failure;
        try {
            auto storing = restoreKeptNoteCopy(thoughts, copy);
            co_await std::move(storing);
        } catch (...) {
            failure = std::current_exception();
            debugLog("Kept note copy not restored: ", {}, failure);
        }
        if (!*alive) {
            co_return;
        }
        if (failure) {
            self->message_.set_text(nameOf(copy) + " could not be restored: " +
                                    thought_editor::describeWriteFailure(failure) +
                                    " The copy stays on this device.");
            self->set_sensitive(true);
            co_return;
        }
        showCustomSnackbar(*self, "Restored " + nameOf(copy));
        self->next();
    }

    // The note in the editor and the copy in the desktop's viewer for its kind of file, side by
    // side; the card stays to restore or let the copy go afterwards.
    void openBeside() {
        const KeptNoteCopy& copy = copies_.front();
        if (openNote_) {
            openNote_(copy.thoughtId);
        }
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(copy.file.c_str(), nullptr, &error);
        if (uri != nullptr && !g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
            showCustomSnackbar(*this, "The copy is in " + copy.file.string());
        }
        g_free(uri);
        if (error != nullptr) {
            g_error_free(error);
        }
    }

    std::shared_ptr<notes::ThoughtsRepository> thoughts_;
    std::deque<KeptNoteCopy> copies_;
    std::function<void(std::int64_t)> openNote_;
    Gtk::Box content_;
    Gtk::Label message_;
    Gtk::Box buttons_;
    Gtk::Button restore_;
    Gtk::Button open_;
    Gtk::Button dismiss_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The note column of the home, where the overlay shows it: the card stands at its foot, clear of
// the list's composer and of the other columns. Null on pages without one.
Gtk::Widget* noteColumnOf(Gtk::Widget& widget) {
    if (widget.get_name() == "editor-workspace") {
        return widget.get_mapped() ? &widget : nullptr;
    }
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (container == nullptr) {
        return nullptr;
    }
    for (Gtk::Widget* child : container->get_children()) {
        if (child->get_visible()) {
            if (Gtk::Widget* found = noteColumnOf(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

Gdk::Rectangle keptCopyCardPlace(GlobalOverlay& overlay, KeptCopyCard& card, int width,
                                 int height) {
    constexpr int kRoom = KeptCopyCard::kShadowRoom;
    constexpr int kMargin = 16;
    constexpr int kMaxWidth = 520;
    // The area the card keeps inside: the note column when the page has one wide enough, else
    // the window below its top bar.
    int left = 0;
    int top = 64;
    int areaWidth = width;
    int bottom = height;
    bool atFoot = false;
    Gtk::Widget* column = overlay.page() != nullptr ? noteColumnOf(*overlay.page()) : nullptr;
    int cx = 0;
    int cy = 0;
    if (column != nullptr && column->translate_coordinates(overlay, 0, 0, cx, cy) &&
        column->get_allocated_width() >= 320) {
        left = cx;
        areaWidth = column->get_allocated_width();
        bottom = cy + column->get_allocated_height();
        atFoot = true;
    }
    const int face = std::max(1, std::min(areaWidth - 2 * kMargin, kMaxWidth));
    int minimum = 0;
    int natural = 0;
    card.get_preferred_height_for_width(face + 2 * kRoom, minimum, natural);
    const int x = left + (areaWidth - face) / 2 - kRoom;
    const int y = atFoot ? std::max(0, bottom - kMargin - natural + kRoom) : top - kRoom;
    return Gdk::Rectangle(x, y, face + 2 * kRoom, natural);
}

Task<void> offering(GlobalOverlay* overlay, std::shared_ptr<bool> overlayAlive,
                    std::shared_ptr<notes::ThoughtsRepository> thoughts,
                    std::vector<std::filesystem::path> folders,
                    std::function<void(std::int64_t)> openNote) {
    auto finding = keptNoteCopiesToOffer(thoughts, std::move(folders));
    std::vector<KeptNoteCopy> found = co_await std::move(finding);
    if (found.empty() || overlayAlive.use_count() == 1) {
        co_return;  // none, or the window has gone meanwhile
    }
    auto card = std::make_unique<KeptCopyCard>(std::move(thoughts),
                                               std::deque<KeptNoteCopy>(found.begin(), found.end()),
                                               std::move(openNote));
    KeptCopyCard* shown = card.get();  // lives as long as its placement
    overlay->addFloating(
        std::move(card),
        [shown, overlay](int width, int height) {
            return keptCopyCardPlace(*overlay, *shown, width, height);
        },
        false);
}

}  // namespace

void offerKeptNoteCopies(GlobalOverlay& overlay,
                         std::shared_ptr<notes::ThoughtsRepository> thoughts,
                         std::vector<std::filesystem::path> folders,
                         std::function<void(std::int64_t thoughtId)> openNote) {
    if (!thoughts) {
        return;
    }
    // One reference is the overlay's: when it is the only one left, the overlay is gone.
    auto alive = std::make_shared<bool>(true);
    overlay.set_data("kestrova-kept-copies-offer", new std::shared_ptr<bool>(alive),
                     [](void* data) { delete static_cast<std::shared_ptr<bool>*>(data); });
    spawn(offering(&overlay, alive, std::move(thoughts), std::move(folders), std::move(openNote)),
          "offer kept note copies");
}

}  // namespace kestrova::app
