// The breadcrumb chips above a folder's notes on the desktop list: Home › enclosing folders ›
// the folder, wrapping onto further lines when they do not fit. Enclosing chips open their
// folder, the current one its details; a right click or a long press opens the details of any
// folder chip. Every chip is a drop target for the notes and folders it may take.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/tables/rivers.h"
#include "design/color.h"
#include "features/home_screen/logic/folder_crumbs.h"

namespace kestrova::home {

struct CrumbActions {
    std::function<void(std::optional<std::int64_t> riverId)> select;  // none: Home
    std::function<void(std::int64_t riverId)> details;
    std::function<void(std::vector<std::int64_t> ids, std::optional<std::int64_t> riverId)> drop;
    // A dragged folder put inside another (none: the top level, shown in Home).
    std::function<void(std::int64_t folderId, std::optional<std::int64_t> target)> moveFolder;
    // The folder a note lives in (none: Home); outer none when the note is not known here.
    std::function<std::optional<std::optional<std::int64_t>>(std::int64_t thoughtId)> noteFolder;
};

// Lays its children out left to right and starts a new line where the next one does not fit;
// a child wider than the row is given the row's width.
class WrapRow : public Gtk::Container {
  public:
    WrapRow(int spacing, int lineSpacing);
    ~WrapRow() override;
    void append(Gtk::Widget& child);

  protected:
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum,
                                              int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    // The children's boxes for a row `width` wide, from the origin; gives the height used.
    int layout(int width, std::vector<Gdk::Rectangle>* boxes) const;

    int spacing_;
    int lineSpacing_;
    std::vector<Gtk::Widget*> children_;
};

class CrumbBar;

// One chip: an optional icon and the label on one line, at most 220 px wide, drawn as an accent
// pill (an ink theme: plain text with a hover fill); highlighted while a drag it takes hovers.
class CrumbChip : public Gtk::EventBox {
  public:
    static constexpr int kLongPressMs = 500;
    CrumbChip(CrumbBar& bar, std::optional<std::int64_t> riverId, const std::string& label,
              design::Argb accent, bool current);
    ~CrumbChip() override;
    std::optional<std::int64_t> riverId() const { return riverId_; }
    bool current() const { return current_; }
    bool highlighted() const { return highlighted_; }
    // Takes the theme's colours again.
    void restyle();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    void setHighlighted(bool on);
    void tap();
    void openDetails();
    bool dragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void dataReceived(const Glib::RefPtr<Gdk::DragContext>& context, const Gtk::SelectionData& data,
                      guint time);

    CrumbBar& bar_;
    std::optional<std::int64_t> riverId_;
    std::string text_;
    design::Argb accent_;
    bool current_;
    bool highlighted_ = false;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image icon_;
    Gtk::Label label_;
    sigc::connection longPress_;
    bool longPressed_ = false;
    bool pressed_ = false;
    // A drag over the chip: whether its payload was looked at and taken; a drop under way.
    bool peeked_ = false;
    bool accepts_ = false;
    bool dropping_ = false;
};

class CrumbBar : public Gtk::Box {
  public:
    static constexpr const char* kName = "home-folder-crumbs";
    static constexpr int kMaxChipWidth = 220;
    explicit CrumbBar(CrumbActions actions);
    ~CrumbBar() override;

    // Rebuilds the chips from the folder list they came from; hides the bar when `shown` is
    // false.
    void setCrumbs(const FolderCrumbs& crumbs, bool shown,
                   std::shared_ptr<const std::vector<db::River>> folders = nullptr);
    // Chips and the chevrons between them.
    std::size_t chipCount() const { return chips_.size(); }
    // The chip of a folder ("crumb-<id>") or of Home; null when absent.
    CrumbChip* chipFor(std::optional<std::int64_t> riverId);

  private:
    friend class CrumbChip;
    void clear();
    // What a drop of this payload on a chip does, or null when the chip refuses it.
    std::function<void()> dropAction(std::optional<std::int64_t> chipRiver,
                                     const std::vector<std::int64_t>& noteIds,
                                     std::int64_t folderId) const;

    CrumbActions actions_;
    WrapRow row_;
    std::shared_ptr<const std::vector<db::River>> folders_;
    std::vector<std::unique_ptr<Gtk::Widget>> chips_;
};

}  // namespace kestrova::home
