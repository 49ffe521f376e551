/*
 * Edits one message's text and hands the result to its owner through onSend or onCancel; it never
 * closes itself. Buttons and keys share the same checks: typing and setEnabled() both end in
 * refresh(), and send() asks sendAllowed() again, so Ctrl+Enter cannot pass where the button is
 * greyed out. While disabled, the text stays visible but read-only.
 */
#include "features/ai/chat/widgets/ai_chat_message_editor.h"

#include <gdk/gdkkeysyms.h>

#include "core/text/whitespace.h"

namespace kestrova::ai {

namespace {

// Two to ten lines of the field's font.
void limitLines(Gtk::ScrolledWindow& scroll, Gtk::TextView& field) {
    // One laid-out line gives the line height in pixels, and the field's margins are added because
    // they are part of the content height. With a 17 pixel line and margins of 6 and 6, the limits
    // are 46 and 182. The margins therefore have to be set on the field before this runs.
    const Glib::RefPtr<Pango::Layout> probe = field.create_pango_layout("Ag");
    int width = 0;
    int height = 0;
    probe->get_pixel_size(width, height);
    const int pad = field.get_top_margin() + field.get_bottom_margin();
    scroll.set_min_content_height(2 * height + pad);
    scroll.set_max_content_height(10 * height + pad);
}

}  // namespace

AiChatMessageEditor::AiChatMessageEditor(AiChatMessageEditorInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), inputs_(std::move(inputs)), frame_("Edit message") {
    get_style_context()->add_class("kv-chat-editor");
    field_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_.set_top_margin(6);
    field_.set_bottom_margin(6);
    field_.set_left_margin(8);
    field_.set_right_margin(8);
    field_.set_accepts_tab(false);
    field_.get_buffer()->set_text(inputs_.initialText);
    field_.get_accessible()->set_name("Edit message");
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_propagate_natural_height(true);
    scroll_.add(field_);
    limitLines(scroll_, field_);
    frame_.add(scroll_);
    pack_start(frame_, Gtk::PACK_SHRINK);

    notice_.set_text("Sending replaces the replies and messages after this point.");
    notice_.set_xalign(0);
    notice_.set_line_wrap(true);
    notice_.get_style_context()->add_class("kv-chat-small-muted");
    pack_start(notice_, Gtk::PACK_SHRINK);
    // Set before show_all_children() below, which would otherwise show the notice even when it was
    // not asked for.
    notice_.set_no_show_all(!inputs_.showReplaceNotice);

    send_.get_style_context()->add_class("suggested-action");
    cancel_.set_relief(Gtk::RELIEF_NONE);
    buttons_.set_halign(Gtk::ALIGN_END);
    buttons_.pack_start(cancel_, Gtk::PACK_SHRINK);
    buttons_.pack_start(send_, Gtk::PACK_SHRINK);
    pack_start(buttons_, Gtk::PACK_SHRINK);

    show_all_children();
    field_.get_buffer()->signal_changed().connect([this] { refresh(); });
    // The false connects this ahead of the default handler, so a handled Enter or Escape never
    // reaches the text view's own key bindings.
    field_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
    send_.signal_clicked().connect([this] { send(); });
    cancel_.signal_clicked().connect([this] {
        if (inputs_.enabled && inputs_.onCancel) {
            inputs_.onCancel();
        }
    });
    // Focused as it appears, with the caret at the end of the text.
    field_.signal_map().connect([this] {
        field_.grab_focus();
        auto buffer = field_.get_buffer();
        buffer->place_cursor(buffer->end());
    });
    refresh();
}

void AiChatMessageEditor::setEnabled(bool enabled) {
    inputs_.enabled = enabled;
    refresh();
}

std::string AiChatMessageEditor::text() const {
    return field_.get_buffer()->get_text();
}

// Whitespace alone counts as empty unless allowEmpty is set. The trimming serves this test only;
// onSend gets the text as typed.
bool AiChatMessageEditor::sendAllowed() const {
    return inputs_.enabled && (inputs_.allowEmpty || !text::trim(text()).empty());
}

void AiChatMessageEditor::refresh() {
    field_.set_editable(inputs_.enabled);
    send_.set_sensitive(sendAllowed());
    cancel_.set_sensitive(inputs_.enabled);
}

void AiChatMessageEditor::send() {
    if (sendAllowed() && inputs_.onSend) {
        inputs_.onSend(text());
    }
}

bool AiChatMessageEditor::onKey(GdkEventKey* event) {
    const guint key = event->keyval;
    const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter;
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (enter && (mods & (GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0) {
        // Handled either way: a blocked send must not insert a line instead.
        send();
        return true;
    }
    if (key == GDK_KEY_Escape) {
        if (inputs_.enabled && inputs_.onCancel) {
            inputs_.onCancel();
        }
        // Consumed even while disabled, so Escape does not travel on to a surrounding widget.
        return true;
    }
    return false;
}

}  // namespace kestrova::ai
