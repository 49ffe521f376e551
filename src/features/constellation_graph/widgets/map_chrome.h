// The chrome of the interactive star map, on its fixed dark palette: the selection card, the
// breadcrumb of the focus trail and the map panel (hop setting and legend).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/constellation_graph/logic/star_rules.h"

namespace kestrova::constellation {

struct SelectionCardInputs {
    const notes::GraphNode* node = nullptr;
    std::optional<std::string> folderName;
    std::vector<std::int64_t> neighborIds;
    std::function<std::string(std::int64_t)> titleOf;
    std::function<StarIcon(std::int64_t)> iconOf;
    std::function<void(std::int64_t)> onNeighborTap;
    std::function<void()> onOpen;
    std::function<void()> onFocus;
    std::function<void()> onClear;
    std::optional<int> linkCount;
    std::optional<int> twoHopCount;
    std::optional<std::string> reachedThrough;
    std::optional<std::string> overflowNote;
    bool touch = false;
};

class SelectionCard : public Gtk::Box {
  public:
    explicit SelectionCard(SelectionCardInputs in);
    Gtk::Button* focusButton() { return focus_.get(); }
    Gtk::Button* openButton() { return open_.get(); }
    const std::string& titleText() const { return title_; }
    // The view the card floats over: its back shows that view blurred (frosted glass).
    void setBackdrop(Gtk::Widget* behind) { behind_ = behind; }
    int frostedDraws() const { return frostedDraws_; }
    // The kind icon of the header and the age fact's clock, both in the note's age colour.
    Gtk::Image* headerIcon() { return headerIcon_; }
    Gtk::Image* ageIcon() { return ageIcon_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    void placeActions(bool wide);
    void relayout(bool wide);
    void paintFrost(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);
    SelectionCardInputs in_;
    Gtk::Widget* behind_ = nullptr;
    int frostedDraws_ = 0;
    std::string title_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image* headerIcon_ = nullptr;
    Gtk::Image* ageIcon_ = nullptr;
    std::unique_ptr<Gtk::Button> focus_, open_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
    bool wide_ = true;
};

class MapBreadcrumb : public Gtk::Box {
  public:
    MapBreadcrumb(std::vector<std::int64_t> trail, std::function<std::string(std::int64_t)> titleOf,
                  std::function<void()> onSky, std::function<void(int)> onStep);
    void fitTo(double width);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    std::vector<std::int64_t> trail_;
    std::function<std::string(std::int64_t)> titleOf_;
    std::function<void()> onSky_;
    std::function<void(int)> onStep_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
    double fittedTo_ = -1;
};

// A part of the map's chrome that enters after the map: hidden when it first goes on screen, it
// shows `delay` later, fading in (ease-out) while it drops from 0.12 of its height above into
// place (ease-out cubic), both over `duration`; at once when the desktop asks for no animations.
class ChromeEntrance : public Gtk::Box {
  public:
    static constexpr std::chrono::milliseconds kDelay{260};
    static constexpr std::chrono::milliseconds kDuration{280};

    explicit ChromeEntrance(Gtk::Widget& child);
    ~ChromeEntrance() override;

    bool shown() const { return shownAtUs_.has_value(); }
    // Hidden again, entering anew as a fresh entrance does (the chrome it wraps moved here).
    void restart();
    // What a frame draws now: the child's opacity and its vertical offset (negative: above).
    double opacity() const;
    double offset() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void arm();
    void begin();
    double progress() const;

    std::optional<std::int64_t> shownAtUs_;
    sigc::connection delay_;
    guint tick_ = 0;
};

// The rounded dark glass behind a group of the map's buttons, the same in every app theme.
class ChromeGroup : public Gtk::Box {
  public:
    explicit ChromeGroup(Gtk::Widget& child);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

class MapPanel : public Gtk::Box {
  public:
    MapPanel(std::function<void()> onClose, double maxHeight, std::optional<int> hops,
             std::function<int(int)> onHopsChanged, bool focusFirst);
    Gtk::Scale* slider() { return slider_.get(); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    Gtk::ScrolledWindow scroll_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<Gtk::Scale> slider_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

}  // namespace kestrova::constellation
