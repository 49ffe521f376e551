// The input half of the document view: buffer inserts and deletes, keys, the clipboard and
// link clicks become edit requests; the buffer itself only ever changes through the binding.
#include <gtkmm/clipboard.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <algorithm>
#include <utility>

#include "core/text/utf.h"
#include "document/block_edit_requests.h"
#include "document/editor_clipboard.h"
#include "document/key_actions.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/clipboard_guard.h"
#include "features/thought_editor/view/link_policy.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

namespace {

// As long as the run that wraps by character (the tag table's bound): shorter lines keep GTK's
// whole key path.
constexpr int kLongCaretLine = 2000;

// An arrow key in a long paragraph goes straight to the caret move its key binding names.
// GtkTextView's own key press around that move made its layout drop the paragraph's shaping on
// every other key, and Pango shapes a 200 000-character line again in about a second; the move
// alone keeps it. Only plain and Shift arrows, never while an input method composes (the caller
// checks), so every other key and every short line keeps GTK's full handling.
bool moveCaretInLongLine(Gtk::TextView& view, const GdkEventKey& event) {
    if ((event.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK |
                        GDK_HYPER_MASK)) != 0) {
        return false;
    }
    GtkMovementStep step = GTK_MOVEMENT_VISUAL_POSITIONS;
    int count = 0;
    switch (event.keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            count = -1;
            break;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            count = 1;
            break;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            step = GTK_MOVEMENT_DISPLAY_LINES;
            count = -1;
            break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            step = GTK_MOVEMENT_DISPLAY_LINES;
            count = 1;
            break;
        default:
            return false;
    }
    if (view.get_buffer()->get_insert()->get_iter().get_chars_in_line() < kLongCaretLine) {
        return false;
    }
    g_signal_emit_by_name(view.gobj(), "move-cursor", step, count,
                          static_cast<gboolean>((event.state & GDK_SHIFT_MASK) != 0));
    return true;
}

}  // namespace

void DocumentView::onInsertText(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text,
                                gint length, gpointer self) {
    auto* view = static_cast<DocumentView*>(self);
    if (view->binding_->applying()) {
        return;  // the binding's own patch
    }
    g_signal_stop_emission_by_name(buffer, "insert-text");
    const std::string_view inserted =
        length < 0 ? std::string_view(text) : std::string_view(text, static_cast<unsigned>(length));
    std::vector<RequestPtr> replacing;
    Gtk::TextIter at(location);
    if (view->heldDelete_) {
        // The held range is still in the buffer: typing at either of its ends goes where the
        // range collapses; anywhere else the delete runs first on its own.
        const auto held = *view->heldDelete_;
        view->heldDelete_.reset();
        const int offset = at.get_offset();
        if (offset == held.start || offset == held.end) {
            replacing.push_back(held.request);
            at = view->get_buffer()->get_iter_at_offset(held.start);
        } else {
            view->submit({held.request});
            const int shift = offset > held.end ? held.end - held.start : 0;
            at = view->get_buffer()->get_iter_at_offset(offset - shift);
        }
    }
    if (view->hooks_.inputGuard != nullptr && view->hooks_.inputGuard->client() != nullptr) {
        // Typed text goes through the dead-key guard; what it lets pass comes back through the
        // input client, and a dropped accent still lets a replaced selection go.
        view->pendingInput_ = PendingInput{at.get_offset(), std::move(replacing)};
        TextEditingDelta delta;
        delta.kind = TextEditingDelta::Kind::insertion;
        delta.text = std::string(inserted);
        view->hooks_.inputGuard->updateEditingValueWithDeltas({delta});
        if (auto left = std::move(view->pendingInput_)) {
            view->pendingInput_.reset();
            if (!left->replacing.empty()) {
                view->submit(left->replacing);
            }
        }
    } else {
        view->handleInsert(at, std::string(inserted), std::move(replacing));
    }
    // The caller goes on with this iterator: it now stands at the caret.
    gtk_text_buffer_get_iter_at_mark(buffer, location, gtk_text_buffer_get_insert(buffer));
}

void DocumentView::onDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end,
                                 gpointer self) {
    auto* view = static_cast<DocumentView*>(self);
    if (view->binding_->applying()) {
        return;
    }
    g_signal_stop_emission_by_name(buffer, "delete-range");
    if (view->handleDelete(Gtk::TextIter(start), Gtk::TextIter(end))) {
        *end = *start;  // held: the buffer is unchanged until the insert that follows
        return;
    }
    gtk_text_buffer_get_iter_at_mark(buffer, start, gtk_text_buffer_get_insert(buffer));
    *end = *start;
}

void DocumentView::handleInsert(const Gtk::TextIter& at, const std::string& text,
                                std::vector<RequestPtr> replacing) {
    auto position = binding_->positionAt(at);
    if (!position || text.empty()) {
        if (!replacing.empty()) {
            submit(replacing);
        }
        return;
    }
    auto withReplaced = [&replacing](std::vector<RequestPtr> requests) {
        requests.insert(requests.begin(), replacing.begin(), replacing.end());
        return requests;
    };
    auto block = editor_.document().byId(position->nodeId);
    if (!block) {
        return;
    }
    if (!block->isTextBlock() && position->offset == 0) {
        // Typed before an embedded block: the words go into a new paragraph above it. A split
        // there keeps the caret on the block (as Enter at a line's start does), and the words
        // typed at that caret were dropped.
        const auto index = editor_.document().indexOf(block->id);
        if (!index) {
            return;
        }
        auto above = std::make_shared<InsertNodeRequest>();
        above->index = *index;
        above->block = makeParagraph(AttributedText());
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({above->block->id, 0});
        auto type = std::make_shared<InsertPlainTextAtCaretRequest>();
        type->text = text;
        submit(withReplaced({above, place, type}));
        return;
    }
    if (!block->isTextBlock()) {
        // Typing beside an embedded block starts a paragraph next to it.
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed(*position);
        auto split = std::make_shared<SplitBlockRequest>();
        split->position = *position;
        auto type = std::make_shared<InsertPlainTextAtCaretRequest>();
        type->text = text;
        submit(withReplaced({place, split, type}));
        return;
    }
    if (text == "\n") {
        auto split = std::make_shared<SplitBlockRequest>();
        split->position = *position;
        submit(withReplaced({split}));
        return;
    }
    auto insert = std::make_shared<InsertTextRequest>();
    insert->position = *position;
    // A valid UTF-8 copy in which the buffer's inner line breaks are the model's "\n" again.
    insert->text = text::fromUtf16(modelTextOf(fromUtf8(text)));
    submit(withReplaced({insert}));
}

bool DocumentView::handleDelete(const Gtk::TextIter& startIn, const Gtk::TextIter& endIn) {
    auto start = startIn;
    auto end = endIn;
    auto a = binding_->positionAt(start);
    auto b = binding_->positionAt(end);
    if (a && b && *a == *b && start.compare(end) != 0 && binding_->continuesBlock(end.get_line())) {
        // Only the break between two display segments of one paragraph: the character the key
        // meant is the one beyond it (before it for a backspace at the caret).
        if (get_buffer()->get_insert()->get_iter().compare(end) == 0) {
            start.backward_cursor_position();
            a = binding_->positionAt(start);
        } else {
            end.forward_cursor_position();
            b = binding_->positionAt(end);
        }
    }
    if (!a || !b || *a == *b) {
        return false;
    }
    auto request = std::make_shared<DeleteContentRequest>();
    request->start = *a;
    request->end = *b;
    // Inside a user action the text view may be about to type over what it deletes.
    if (userActionDepth_ > 0 && !heldDelete_) {
        heldDelete_ = HeldDelete{request, std::min(start.get_offset(), end.get_offset()),
                                 std::max(start.get_offset(), end.get_offset())};
        return true;
    }
    submitHeldDelete();
    submit({request});
    return false;
}

void DocumentView::submitHeldDelete() {
    if (auto held = std::move(heldDelete_)) {
        heldDelete_.reset();
        submit({held->request});
    }
}

bool DocumentView::on_key_press_event(GdkEventKey* event) {
    // A key acts at the caret: the rest of a long paste still filling comes in first, so the
    // caret stands at the paste's end, where the document has it.
    if (pasteCaret_ && event->is_modifier == 0) {
        binding_->finishLoading();
    }
    // The calculator bar's keys come before every other key action.
    if (!composing() && handleCalculatorKey(event)) {
        return true;
    }
    // While an input method composes, every key is its own until it commits.
    if (composing() || !get_editable()) {
        return Gtk::TextView::on_key_press_event(event);
    }
    if (handleClipboardKey(event)) {
        return true;
    }
    const auto state = event->state;
    KeyChord chord;
    chord.keyval = event->keyval;
    chord.ctrl = (state & GDK_CONTROL_MASK) != 0;
    chord.shift = (state & GDK_SHIFT_MASK) != 0;
    chord.alt = (state & GDK_MOD1_MASK) != 0;
    chord.meta = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;
    flushSelection();
    const auto& selection = editor_.selection();
    const bool placed = selection && editor_.document().normalize(*selection);
    // Undo and redo need no caret: after a step that swapped the note while a table held the
    // selection the editor has none, and the next Ctrl+Z must still walk the history.
    const auto action = resolveKeyAction(
        chord,
        placed ? caretContextFor(editor_.document(), *selection, composing()) : CaretContext{});
    if (const auto* history = action ? std::get_if<RunHistory>(&*action) : nullptr;
        history != nullptr && hooks_.runHistory) {
        hooks_.runHistory(history->redo);
        return true;
    }
    if (placed) {
        if (action && !std::holds_alternative<LetTextViewHandle>(*action)) {
            try {
                if (performKeyAction(editor_, *action)) {
                    return true;
                }
            } catch (const std::exception& e) {
                g_warning("key action failed: %s", e.what());
                return true;
            }
        }
    }
    if (moveCaretInLongLine(*this, *event)) {
        return true;
    }
    return Gtk::TextView::on_key_press_event(event);
}

std::optional<TextEditingValue> DocumentView::InputClient::currentEditingValue() const {
    TextEditingValue value;
    value.text = view_.preedit_;
    if (!view_.preedit_.empty()) {
        value.composingStart = 0;
        value.composingEnd = static_cast<long>(g_utf8_strlen(view_.preedit_.c_str(), -1));
    }
    return value;
}

void DocumentView::InputClient::updateEditingValue(const TextEditingValue& value) {
    if (value.composingStart < 0 && !view_.preedit_.empty()) {
        // The guard closed a half-open composition: the input method drops it too.
        gtk_text_view_reset_im_context(view_.gobj());
    }
}

void DocumentView::InputClient::updateEditingValueWithDeltas(
    const std::vector<TextEditingDelta>& deltas) {
    auto pending = std::move(view_.pendingInput_);
    view_.pendingInput_.reset();
    if (!pending) {
        return;
    }
    std::string text;
    for (const auto& delta : deltas) {
        if (delta.kind == TextEditingDelta::Kind::insertion ||
            delta.kind == TextEditingDelta::Kind::replacement) {
            text += delta.text;
        }
    }
    if (text.empty()) {
        if (!pending->replacing.empty()) {
            view_.submit(pending->replacing);
        }
        return;
    }
    view_.handleInsert(view_.get_buffer()->get_iter_at_offset(pending->offset), text,
                       std::move(pending->replacing));
}

std::pair<double, double> DocumentView::widgetPointOf(GdkWindow* window, double x, double y,
                                                      double xRoot, double yRoot) {
    const auto type = gtk_text_view_get_window_type(gobj(), window);
    if (type == GTK_TEXT_WINDOW_PRIVATE) {
        int ox = 0;
        int oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(gobj())), &ox, &oy);
        return {xRoot - ox, yRoot - oy};
    }
    int bx = 0;
    int by = 0;
    window_to_buffer_coords(static_cast<Gtk::TextWindowType>(type), static_cast<int>(x),
                            static_cast<int>(y), bx, by);
    int wx = 0;
    int wy = 0;
    buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, bx, by, wx, wy);
    return {static_cast<double>(wx), static_cast<double>(wy)};
}

std::pair<int, int> DocumentView::bufferPointOf(const GdkEventButton* event) {
    const auto [wx, wy] =
        widgetPointOf(event->window, event->x, event->y, event->x_root, event->y_root);
    int bx = 0;
    int by = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(wx), static_cast<int>(wy), bx,
                            by);
    return {bx, by};
}

bool DocumentView::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS && hooks_.tapBelowText &&
        gtk_text_view_get_window_type(gobj(), event->window) == GTK_TEXT_WINDOW_TEXT) {
        switch (belowTextAt(bufferPointOf(event).second)) {
            case BelowText::Room:
                hooks_.tapBelowText();
                return true;
            case BelowText::Footer:
                return true;
            case BelowText::No:
                break;
        }
    }
    if (event->button != 3 || event->type != GDK_BUTTON_PRESS) {
        return Gtk::TextView::on_button_press_event(event);
    }
    // A right click selects the word under the pointer (nothing on pictures), then the
    // context menu opens over it.
    const auto [bx, by] = bufferPointOf(event);
    Gtk::TextIter iter;
    get_iter_at_location(iter, bx, by);
    auto position = binding_->positionAt(iter);
    auto block = position ? editor_.document().byId(position->nodeId) : nullptr;
    if (!block || block->kind == BlockKind::Image || block->kind == BlockKind::ImageRow) {
        return true;
    }
    if (block->isTextBlock() && (iter.inside_word() || iter.ends_word())) {
        auto start = iter;
        auto end = iter;
        if (!start.starts_word()) {
            start.backward_word_start();
        }
        if (!end.ends_word()) {
            end.forward_word_end();
        }
        auto a = binding_->positionAt(start);
        auto b = binding_->positionAt(end);
        if (a && b) {
            auto select = std::make_shared<ChangeSelectionRequest>();
            select->selection = DocumentSelection{*a, *b};
            select->changeType = "placeCaret";
            submit({select});
        }
    } else if (position) {
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed(*position);
        submit({place});
    }
    return Gtk::TextView::on_button_press_event(event);
}

bool DocumentView::on_button_release_event(GdkEventButton* event) {
    const bool handled = Gtk::TextView::on_button_release_event(event);
    if (event->button != 1 || event->type != GDK_BUTTON_RELEASE) {
        return handled;
    }
    // A click on a link opens it (never when the click ended a selection or a hold); Control or
    // Meta asks for a new pane.
    if (std::exchange(suppressLinkClick_, false) || get_buffer()->get_has_selection()) {
        return handled;
    }
    int wx = 0;
    int wy = 0;
    const auto [bx, by] = bufferPointOf(event);
    buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, bx, by, wx, wy);
    if (auto url = linkAtPoint(wx, wy, 8)) {
        const bool newPane = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
        openLink(*url, newPane);
        return true;
    }
    return handled;
}

void DocumentView::openLink(const std::string& written, bool newPane) {
    const std::string url = openableLinkAddress(written);
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto launch = [this, window](const std::string& address) {
        if (hooks_.openExternal) {
            hooks_.openExternal(address);
            return;
        }
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(window != nullptr ? window->gobj() : nullptr, address.c_str(),
                                    GDK_CURRENT_TIME, &error)) {
            g_warning("could not open link: %s", error != nullptr ? error->message : "");
            g_clear_error(&error);
            if (hooks_.showMessage) {
                hooks_.showMessage("Unable to open link");
            }
        }
    };
    switch (linkOpeningFor(url)) {
        case LinkOpening::external:
            launch(url);
            return;
        case LinkOpening::internal:
            if (newPane && hooks_.openInternalLinkInNewPane) {
                hooks_.openInternalLinkInNewPane(url);
            } else if (hooks_.openInternalLink) {
                hooks_.openInternalLink(url);
            }
            return;
        case LinkOpening::ignore:
            return;
        case LinkOpening::askFirst:
            break;
    }
    bool agreed = false;
    if (hooks_.confirmUnknownLink) {
        agreed = hooks_.confirmUnknownLink(url);
    } else {
        Gtk::MessageDialog dialog("Open this link?", false, Gtk::MESSAGE_QUESTION,
                                  Gtk::BUTTONS_NONE, true);
        if (window != nullptr) {
            dialog.set_transient_for(*window);
        }
        dialog.set_secondary_text(url);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
        agreed = dialog.run() == Gtk::RESPONSE_ACCEPT;
    }
    if (agreed) {
        launch(url);
    }
}

}  // namespace kestrova::thought_editor::view
