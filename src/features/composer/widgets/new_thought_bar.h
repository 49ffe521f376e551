// The capture field of the composer: a markdown field of one to four lines (Enter saves, pasted
// line breaks stay) styled as it is typed, its hint, and the talk button at its end.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>

#include "design/widgets/surfaces.h"
#include "features/composer/widgets/growing_text_height.h"
#include "features/markdown_field/widgets/markdown_text_field.h"

namespace kestrova::composer {

struct NewThoughtBarState {
    std::string hint;
    bool talkShown = true;
    bool talkActive = false;  // recording, or a voice note pending
    bool talkBusy = false;
    bool compact = false;
};

class NewThoughtBar : public Gtk::Box {
  public:
    NewThoughtBar(std::function<void(std::string)> onSubmitted, std::function<void()> onTalk);
    ~NewThoughtBar() override;

    std::string text() const;
    // Replaces the text without announcing it as typed.
    void setText(const std::string& text);
    void apply(const NewThoughtBarState& state);
    void focusField() { view_.grab_focus(); }

    Gtk::TextView& field() { return view_; }
    Gtk::Button& talkButton() { return talk_; }
    sigc::signal<void(std::string)>& signalTextChanged() { return textChanged_; }
    sigc::signal<void(bool)>& signalFocusChanged() { return focusChanged_; }

    // The field's height now and where it is heading (one to four lines of text).
    int fieldHeight() const { return height_->shown(); }
    int fieldTargetHeight() const { return height_->target(); }

  protected:
    // The field's border, over its fill and text.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool onKey(GdkEventKey* event);
    void updateHint();
    // The fill, corner and border of the theme's look, focused or not.
    void applyLook();

    std::function<void(std::string)> onSubmitted_;
    std::function<void()> onTalk_;
    // The field's fill under everything it holds, rounded at the look's corner radius.
    design::ThemedSurfaceTexture surface_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Overlay overlay_;
    Gtk::ScrolledWindow scroller_;
    home::MarkdownTextField view_;
    Gtk::Label hint_;
    Gtk::Revealer talkSlot_;
    Gtk::Button talk_;
    Gtk::Stack talkFace_;
    Gtk::Image talkIcon_;
    Gtk::Spinner talkSpinner_;
    bool settingText_ = false;
    bool focused_ = false;
    double radius_ = 22;
    double borderWidth_ = 0;
    design::Argb borderColor_ = 0;
    sigc::connection themeChanged_;
    // From one line up to four, then the field scrolls.
    std::unique_ptr<GrowingTextHeight> height_;
    sigc::signal<void(std::string)> textChanged_;
    sigc::signal<void(bool)> focusChanged_;
};

}  // namespace kestrova::composer
