// The folder row: the folder's icon in its colour, its name (two lines at most) with an optional
// subtitle, the sensitive dot after the name, and its note count or a trailing button at the end,
// on a rounded fill when selected or while a drag hovers it. Given an arrival folder, its icon
// plays the arrival cue and its name settles in each time notes have just moved into the folder.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/color.h"
#include "design/widgets/marks.h"
#include "design/widgets/prism_refract_line.h"
#include "features/home_screen/logic/folder_arrival_motion.h"
#include "features/home_screen/widgets/folder_arrival_icon.h"

namespace kestrova::home {

struct RiverListRowMargin {
    int start = 0;
    int top = 0;
    int end = 0;
    int bottom = 0;
};

struct RiverListRowSpec {
    enum class Icon { folder, home };
    std::string title;
    design::Argb color = 0;  // the folder's display colour; 0: the text colour (Home)
    std::function<void()> tap;
    std::optional<std::string> subtitle;  // after the title as "  ·  subtitle"
    Icon icon = Icon::folder;
    std::function<void()> iconAction;  // a tap on the icon area instead of the row's
    std::optional<std::string> iconLabel;
    bool selected = false;
    bool highlighted = false;  // a drag hovers the row
    RiverListRowMargin margin;
    Gtk::Widget* trailing = nullptr;  // made with Gtk::make_managed: the row keeps it
    int minHeight = 0;
    std::optional<std::int64_t> arrivalFolderId;
    std::optional<std::int64_t> sensitiveFolderId;
    bool sensitiveDotShown = false;  // the folder's sensitive mark is due (sensitive items shown)
    std::optional<std::int64_t> count;
};

class RiverListRow : public Gtk::Box {
  public:
    // `arrivals`: the clock the cue of an arrival folder follows; rows rebuilt during a cue go on
    // playing it.
    RiverListRow(RiverListRowSpec spec, std::shared_ptr<FolderArrivalClock> arrivals);
    ~RiverListRow() override;

    // Notes just arrived in the arrival folder (a new serial): the cue plays (the clock was
    // started by the caller) and the title settles in over 1400 ms.
    void playArrival(std::int64_t serial);
    // The number at the end changes in place: a rebuild would cut a running settle short.
    void setCount(std::optional<std::int64_t> count);

    const RiverListRowSpec& spec() const { return spec_; }
    Gtk::Button& tapArea() { return tap_; }
    Gtk::Button* iconButton() { return iconButton_.get(); }
    FolderArrivalIcon* arrivalIcon() { return arrival_.get(); }
    bool sensitiveDotVisible() const { return dot_ != nullptr && dot_->get_visible(); }
    bool settlingTitle() const { return settle_ != nullptr; }
    std::string countText() const { return count_.get_visible() ? count_.get_text() : ""; }
    // The icon's colour, mixed towards the text when it would not stand out from the page.
    design::Argb iconColor() const { return iconColor_; }

  protected:
    void on_style_updated() override;

  private:
    void applyLook();
    void endSettle();

    RiverListRowSpec spec_;
    std::shared_ptr<FolderArrivalClock> arrivals_;
    Gtk::Button tap_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::unique_ptr<Gtk::Button> iconButton_;
    std::unique_ptr<FolderArrivalIcon> arrival_;
    Gtk::Widget* iconView_ = nullptr;
    Gtk::Overlay title_;
    Gtk::Label label_;
    std::unique_ptr<design::SensitiveDot> dot_;
    Gtk::Label count_;
    Gtk::Box gap_;  // 8 at the end when there is neither a count nor a trailing view
    std::unique_ptr<design::PrismTextSettle> settle_;
    sigc::connection settleEnd_;
    design::Argb iconColor_ = 0;
};

// The icon's colour on the page: the row's colour, mixed 42 % of the way towards the text colour
// when it is too light for a light page (luminance above 0.78) or too dark for a dark one (below
// 0.22).
design::Argb riverRowIconColor(design::Argb color, design::Argb textColor, bool dark);

}  // namespace kestrova::home
