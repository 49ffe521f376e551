/*
 * Wires a wrapping text view, its hint and the talk button into one bar, and paints the field's
 * border itself. Typing runs from the buffer's change signal to the hint and then to textChanged_;
 * Enter goes through onKey to the submit callback. In the other direction, apply pushes hint and
 * talk state in, and setText replaces the words with settingText_ raised so that they are not
 * announced. Focus and theme changes both end in applyLook, which stores the radius, border width
 * and colour that on_draw reads later.
 */
#include "features/composer/widgets/new_thought_bar.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/drawing_layer.h"
#include "design/widgets/theme_runtime.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

namespace kestrova::composer {

namespace {

constexpr int kMaxLines = 4;

// Web and mail addresses open at once; anything else is asked about first (the field's rule).
home::MarkdownTextFieldPorts linkPorts(Gtk::Widget& field) {
    // The ports hold the widget by reference, so they must not outlive it. Its window is looked up
    // when a link is opened, because the field has no window yet while it is being constructed.
    home::MarkdownTextFieldPorts ports;
    ports.openAddress = [&field](const std::string& address) {
        auto* window = dynamic_cast<Gtk::Window*>(field.get_toplevel());
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(window != nullptr ? window->gobj() : nullptr, address.c_str(),
                                    GDK_CURRENT_TIME, &error)) {
            // A failed launch is only logged. The error belongs to the caller and has to be freed
            // here.
            g_warning("could not open link: %s", error != nullptr ? error->message : "");
            g_clear_error(&error);
        }
    };
    ports.confirmOpen = [&field](const std::string& address) {
        Gtk::MessageDialog dialog("Open this link?", false, Gtk::MESSAGE_QUESTION,
                                  Gtk::BUTTONS_NONE, true);
        if (auto* window = dynamic_cast<Gtk::Window*>(field.get_toplevel()))
            dialog.set_transient_for(*window);
        dialog.set_secondary_text(address);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
        // run() blocks in a nested main loop until the user answers. Closing the dialog or
        // pressing Escape gives another response than ACCEPT, so it counts as a refusal.
        return dialog.run() == Gtk::RESPONSE_ACCEPT;
    };
    return ports;
}

// The capture field's two looks: the ink themes' flat one, and the rounder outlined one of the
// others.
struct FieldLook {
    bool ink = false;
    design::Argb fill = 0;
    double radius = 22;
    double borderWidth = 0;  // none drawn at 0
    design::Argb border = 0;
};

// Having ink tokens decides the look, and focus only changes the border width. An ink field goes
// from 0 to 1.5 on focus, so its border appears only then; the others go from 1 to 2 and are
// outlined all the time.
FieldLook fieldLook(const design::AppThemeData& theme, bool focused) {
    FieldLook look;
    if (theme.ink) {
        const design::InkTokens& ink = *theme.ink;
        look.ink = true;
        look.fill = design::alphaBlend(ink.hairline, ink.surface);
        look.radius = 12;
        look.borderWidth = focused ? 1.5 : 0;
        look.border = ink.accent;
        return look;
    }
    look.fill = theme.isDark() ? theme.scheme.surface : design::kWhite;
    look.radius = 22;
    look.borderWidth = focused ? 2 : 1;
    look.border = theme.scheme.outline;
    return look;
}

}  // namespace

NewThoughtBar::NewThoughtBar(std::function<void(std::string)> onSubmitted,
                             std::function<void()> onTalk)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      onSubmitted_(std::move(onSubmitted)),
      onTalk_(std::move(onTalk)),
      view_(linkPorts(*this)) {
    set_name("mobile-new-thought-editor");
    get_style_context()->add_class("composer-bar");
    content_.get_style_context()->add_class("composer-bar-content");
    view_.set_name("composer-field");
    view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab moves the focus on instead of typing a tab character.
    view_.set_accepts_tab(false);
    view_.set_top_margin(4);
    view_.set_bottom_margin(4);
    view_.get_style_context()->add_class("composer-field");
    view_.showEmailCopyButtons();
    // With no sideways scrolling the text has to wrap at the field's width, and only extra lines
    // scroll.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(view_);
    scroller_.set_hexpand(true);
    scroller_.set_valign(Gtk::ALIGN_CENTER);

    hint_.set_name("composer-hint");
    hint_.set_xalign(0);
    hint_.set_halign(Gtk::ALIGN_START);
    hint_.set_valign(Gtk::ALIGN_CENTER);
    hint_.set_margin_start(4);
    hint_.set_ellipsize(Pango::ELLIPSIZE_END);
    hint_.set_lines(1);
    hint_.get_style_context()->add_class("dim-label");
    hint_.set_can_focus(false);
    overlay_.add(scroller_);
    design::addDrawingLayer(overlay_, hint_);
    overlay_.set_hexpand(true);

    talk_.set_name("composer-talk-action");
    talk_.set_size_request(40, 40);
    talk_.set_valign(Gtk::ALIGN_END);
    talk_.set_relief(Gtk::RELIEF_NONE);
    talk_.get_style_context()->add_class("composer-talk");
    talkIcon_.set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_BUTTON);
    talkSpinner_.set_size_request(16, 16);
    talkFace_.add(talkIcon_, "icon");
    talkFace_.add(talkSpinner_, "busy");
    talk_.add(talkFace_);
    talk_.set_tooltip_text("Record a voice note");
    talk_.signal_clicked().connect([this] {
        if (onTalk_)
            onTalk_();
    });
    talkSlot_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
    talkSlot_.set_transition_duration(160);
    talkSlot_.set_margin_end(10);
    talkSlot_.set_margin_start(6);
    talkSlot_.add(talk_);
    talkSlot_.set_reveal_child(true);

    content_.pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_start(talkSlot_, Gtk::PACK_SHRINK);
    surface_.add(content_);
    pack_start(surface_, Gtk::PACK_EXPAND_WIDGET);

    // Connected ahead of the text view's own handler, which would otherwise insert the line break
    // before onKey could claim Enter.
    view_.signal_key_press_event().connect(sigc::mem_fun(*this, &NewThoughtBar::onKey), false);
    // The hint follows every change, also one made by setText; only the announcement is held back
    // for those.
    view_.get_buffer()->signal_changed().connect([this] {
        updateHint();
        if (!settingText_)
            textChanged_.emit(text());
    });
    height_ = std::make_unique<GrowingTextHeight>(view_, scroller_, kMaxLines);
    view_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        focused_ = true;
        applyLook();
        focusChanged_.emit(true);
        // Returning false lets the text view go on with its own focus handling, such as showing
        // the cursor.
        return false;
    });
    view_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        focused_ = false;
        applyLook();
        focusChanged_.emit(false);
        return false;
    });
    // The drawn colours move with a theme change; the look (ink or not) switches with it.
    themeChanged_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { applyLook(); });
    // The signals above report later changes only, so the first look and hint are set by hand.
    applyLook();
    updateHint();
}

NewThoughtBar::~NewThoughtBar() {
    // The theme runtime outlives the bar and its lambda holds a bare this, so a connection left
    // open would call into a destroyed widget.
    themeChanged_.disconnect();
}

void NewThoughtBar::applyLook() {
    const FieldLook look = fieldLook(design::ThemeRuntime::instance().drawn(), focused_);
    surface_.setFill(look.fill, look.radius);
    auto style = get_style_context();
    if (look.ink) {
        style->add_class("ink");
    } else {
        style->remove_class("ink");
    }
    // A repaint is queued only when something on_draw uses has changed. In a theme without ink,
    // gaining focus moves the width from 1 to 2 and repaints; a repeated call with the same look
    // does not.
    if (look.radius != radius_ || look.borderWidth != borderWidth_ || look.border != borderColor_) {
        radius_ = look.radius;
        borderWidth_ = look.borderWidth;
        borderColor_ = look.border;
        queue_draw();
    }
}

bool NewThoughtBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The children are painted first, so the border lands on top of them.
    Gtk::Box::on_draw(cr);
    if (borderWidth_ > 0) {
        // A stroke is centred on its path, so the path moves in by half the width to stay inside
        // the surface. At width 2 on a surface 100 wide, the path runs from 1 to 99 and the stroke
        // covers 0 to 100.
        const double inset = borderWidth_ / 2;
        const Gtk::Allocation a = surface_.get_allocation();
        const Gtk::Allocation own = get_allocation();
        // The context starts at this widget's corner while allocations are measured from the
        // enclosing window, hence the subtraction.
        design::cairo::roundedRect(cr, a.get_x() - own.get_x() + inset,
                                   a.get_y() - own.get_y() + inset, a.get_width() - borderWidth_,
                                   a.get_height() - borderWidth_, radius_);
        design::cairo::setColor(cr, borderColor_);
        cr->set_line_width(borderWidth_);
        cr->stroke();
    }
    return true;
}

std::string NewThoughtBar::text() const {
    return view_.get_buffer()->get_text();
}

void NewThoughtBar::setText(const std::string& text) {
    // Equal text is left alone, so writing the field's own words back does not throw the cursor to
    // the end.
    if (this->text() == text)
        return;
    // Replacing the text can fire the change signal more than once, for the removal and for the
    // insertion, so the flag stays up over the whole edit.
    settingText_ = true;
    view_.get_buffer()->set_text(text);
    view_.get_buffer()->place_cursor(view_.get_buffer()->end());
    settingText_ = false;
}

bool NewThoughtBar::onKey(GdkEventKey* event) {
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    // Keys not handled here go on to the text view, which is how Shift+Enter gets its line break.
    if (!enter || (event->state & GDK_SHIFT_MASK) != 0)
        return false;
    // The done action: Enter saves; line breaks only arrive by pasting (or Shift+Enter).
    if (onSubmitted_)
        onSubmitted_(text());
    // Enter is consumed even without a submit callback. The text stays in the field until someone
    // calls setText.
    return true;
}

void NewThoughtBar::updateHint() {
    // Counts characters, so a single space already hides the hint.
    hint_.set_visible(view_.get_buffer()->size() == 0);
}

// The state is taken as a whole: each class, icon and spinner is set or cleared on every call, so
// nothing lingers from the state before.
void NewThoughtBar::apply(const NewThoughtBarState& state) {
    hint_.set_text(state.hint);
    talkSlot_.set_reveal_child(state.talkShown);
    // While busy the button takes no clicks, so onTalk_ cannot run again from it.
    talk_.set_sensitive(!state.talkBusy);
    auto style = talk_.get_style_context();
    if (state.talkActive)
        style->add_class("active");
    else
        style->remove_class("active");
    talkIcon_.set_from_icon_name(
        state.talkActive ? "media-playback-stop-symbolic" : "audio-input-microphone-symbolic",
        Gtk::ICON_SIZE_BUTTON);
    talk_.set_tooltip_text(state.talkActive ? "Stop recording" : "Record a voice note");
    // Busy wins over active on the button's face; the icon chosen above stays hidden until the
    // work ends.
    talkFace_.set_visible_child(state.talkBusy ? "busy" : "icon");
    if (state.talkBusy)
        talkSpinner_.start();
    else
        talkSpinner_.stop();
    auto bar = get_style_context();
    if (state.compact)
        bar->add_class("compact");
    else
        bar->remove_class("compact");
    updateHint();
}

}  // namespace kestrova::composer
