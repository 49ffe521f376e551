// The step rows of a reply's work: one row per step with its tool icon, verb, preview and error,
// the history toggle, the disclosure toggle both the working card and the reasoning disclosure
// use, and the scrolling list of rows that follows its newest line when asked to.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

// A scroller for wrapping text that is as tall as the text at the width it is given, up to
// `maxHeight`, then scrolls. GTK 3's own scroller asks its child for a height without a width,
// which for a wrapping label is the height of one unwrapped line: the text was cut off.
class AiWrappedTextScroll : public Gtk::ScrolledWindow {
  public:
    explicit AiWrappedTextScroll(int maxHeight, bool barAlwaysShown = true);

  protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

  private:
    int maxHeight_;
};

// A revealer whose child is hidden while it is closed. GTK 3 measures a revealer's child even
// when none of it shows, and a long wrapped text (a model's thinking) measured again on every
// change around it cost the main thread more than the reply it streamed.
class AiLazyRevealer : public Gtk::Revealer {
  public:
    AiLazyRevealer();
    // Shows the child before it opens; hides it once it has closed.
    void reveal(bool shown);
};

// The narrowest width, in characters, at which a long wrapping text is measured. Without one,
// GTK 3 lays a wrapping label out at the width of a single character (a line per character) to
// find its minimum width, on every measure.
inline constexpr int kWrappedTextMinChars = 24;

// A wrapping label for a text that grows while it shows (a model's thinking streaming in), held
// by an AiWrappedTextScroll. GTK 3 measures a wrapping label's width on its whole text at every
// change: an unwrapped layout for its natural width and one at its narrowest width for its
// minimum, besides the layout at the width it is given (the one it draws). Here neither width
// says anything new as the text grows: the minimum is kWrappedTextMinChars characters whatever
// the text, and the natural width goes nowhere (the scroller gives the text its own width and
// passes on no natural width of its child). So the width is measured while the text is short and
// then kept until the style changes. The scroller's viewport also asks for a height without a
// width, which GTK answers with those same two layouts, and hands it to a width-for-height that a
// label ignores: a long text answers with its height at the width it has, measured for the layout
// anyway. Each change so lays the text out at its width only.
class AiStreamedTextLabel : public Gtk::Label {
  public:
    AiStreamedTextLabel();
    // The only way its text changes.
    void setText(const std::string& text);

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
    void on_direction_changed(Gtk::TextDirection previous) override;

  private:
    struct Width {
        int minimum = 0;
        int natural = 0;
    };
    mutable std::optional<Width> width_;
    bool shortText_ = true;
};

// A row-wide button: a chevron that turns while expanded and a label; reported as a toggle
// button with its expanded state.
class AiDisclosureToggle : public Gtk::Button {
  public:
    AiDisclosureToggle(std::string label, bool expanded, std::function<void()> onToggle,
                       bool chevronBackwards = false);
    void setExpanded(bool expanded);
    void setLabel(const std::string& label);
    bool expanded() const { return expanded_; }
    std::string labelText() const { return label_.get_text(); }

  private:
    void refreshChevron();

    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 2};
    Gtk::Image chevron_;
    Gtk::Label label_;
    bool expanded_ = false;
    bool backwards_ = false;
};

class AiActivityLineRow : public Gtk::Box {
  public:
    explicit AiActivityLineRow(AiActivityLineView line);
    const AiActivityLineView& line() const { return line_; }
    bool detailsExpanded() const { return expanded_; }
    // The main text as shown (with the error in brackets for a failed step).
    std::string shownText() const { return text_.get_text(); }
    std::string iconName() const { return iconName_; }

  private:
    AiActivityLineView line_;
    std::unique_ptr<Gtk::Button> tap_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image icon_;
    Gtk::Label verb_;
    Gtk::Label text_;
    Gtk::Spinner spinner_;
    Gtk::Revealer details_;
    Gtk::Label detailsText_;
    std::string iconName_;
    bool expanded_ = false;
};

class AiActivityHistoryToggle : public AiDisclosureToggle {
  public:
    AiActivityHistoryToggle(std::size_t count, bool expanded, std::function<void()> onToggle);
};

class AiActivityLines : public Gtk::Box {
  public:
    AiActivityLines(int maxHeight, bool followLatest);

    // New lines and footer; with follow-latest and more lines than before, the list moves to
    // its end after the frame, unless the user scrolled more than 24 px up.
    void setContent(std::vector<AiActivityLineView> lines, std::vector<Gtk::Widget*> footer);
    std::vector<AiActivityLineRow*> rows() const;
    Gtk::ScrolledWindow& scroller() { return scroll_; }
    bool empty() const { return lines_.empty() && footerCount_ == 0; }

  private:
    void scrollToEnd(bool force);

    int maxHeight_;
    bool followLatest_;
    bool built_ = false;
    guint endTick_ = 0;
    std::vector<AiActivityLineView> lines_;
    std::size_t footerCount_ = 0;
    // Rows wrap: as tall as they are at the list's width, up to the limit, then it scrolls.
    AiWrappedTextScroll scroll_;
    Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Box footerBox_{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<std::unique_ptr<AiActivityLineRow>> rowWidgets_;
};

}  // namespace kestrova::ai
