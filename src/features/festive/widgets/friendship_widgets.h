// What the settings page places of the festive layer: the friendship card of the bat or the cat,
// the colour dialog for a companion's colour, and the settings bat that hangs at the top of the
// page once per bat event and year before it flies off.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "design/theme/app_theme_data.h"
#include "features/festive/cat_coat.h"
#include "features/festive/companion_friendship.h"
#include "features/festive/festive_calendar.h"
#include "features/festive/festive_state.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::festive {

// A flat card: the figure at an opacity that grows with the hearts, the title with three hearts
// (and a lock before the third), and the stage text. One accessible label for the whole card.
class CompanionFriendshipCard : public Gtk::Box {
  public:
    CompanionFriendshipCard(FestiveCompanion companion, int hearts, std::optional<Argb> batColor,
                            CatCoat coat, const design::AppThemeData& theme);
    void update(int hearts, std::optional<Argb> batColor, CatCoat coat);
    std::string accessibleLabel() const;

  private:
    void paintFigure(const Cairo::RefPtr<Cairo::Context>& cr);
    void paintHearts(const Cairo::RefPtr<Cairo::Context>& cr);

    FestiveCompanion companion_;
    int hearts_;
    std::optional<Argb> batColor_;
    CatCoat coat_;
    const design::AppThemeData& theme_;
    Gtk::DrawingArea figure_, heartRow_;
    Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_, stage_;
};

// "Cancel" gives none, "Select" the chosen colour (the initial one when nothing moved). No alpha.
void showColourDialog(Gtk::Window* parent, const std::string& title, Argb initial,
                      std::function<void(std::optional<Argb>)> done);

// The bat that hangs at the top of the settings page and flies off, once per bat event and year.
struct SettingsBatDeps {
    std::function<Festive()> festive;
    std::function<FestiveDateTime()> now;
    std::shared_ptr<PreferencesStore> prefs;
    std::function<bool()> reducedMotion;
    bool dark = false;
    // Resolves once the user's preferences have loaded; the visit is decided after that.
    std::function<Task<void>()> preferencesLoaded;
};

class SettingsBat : public Gtk::DrawingArea {
  public:
    explicit SettingsBat(SettingsBatDeps deps);
    ~SettingsBat() override;
    bool shown() const { return startMs_ >= 0; }
    // Draws the frame `seconds` into the flight (for tests).
    void showAt(double seconds);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;

  private:
    void maybeFly();

    SettingsBatDeps deps_;
    std::int64_t startMs_ = -1;
    std::optional<double> fixedSeconds_;
    guint tick_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The "Friends for good ♥" badge at window point (x, y), `progress` 0..1 of its 2600 ms run.
void paintFriendsForGood(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                         double progress, Argb container, Argb text);
inline constexpr std::string_view kFriendsForGood = "Friends for good \u2665";

// "festive_announced_<event>_v1".
std::string settingsBatKey(std::string_view eventId);

}  // namespace kestrova::festive
