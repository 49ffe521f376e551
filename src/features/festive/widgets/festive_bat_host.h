// The full-window layer the festive bat lives in: now and then it flies by or comes to hang,
// sleep or peek at a perch another view registered; it can be petted, stroked, shooed and fed
// the fig it drops. The layer takes pointer input only over the bat and the fig: its input
// shape follows those two regions from frame to frame, so everything else reaches the page
// below.
#pragma once

#include <cairomm/region.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/timer_source.h"
#include "features/festive/bat_companion.h"
#include "features/festive/cobweb_pieces.h"
#include "features/festive/companion_friendship.h"
#include "features/festive/companion_rules.h"
#include "features/festive/festive_state.h"
#include "features/festive/widgets/festive_spots.h"

#include "features/festive/widgets/toplevel_hooks.h"

namespace kestrova::festive {

struct FestiveBatHostDeps {
    std::function<Festive()> festive;
    std::shared_ptr<TimerSource> timers;
    // One more heart for the bat; the new count. Unset: feeding earns nothing.
    std::function<int()> addHeart;
    std::function<int()> batHearts;
    // Unset: from the desktop's gtk-enable-animations.
    std::function<bool()> reducedMotion;
    // The app's drawn theme is dark. Unset: the desktop's prefer-dark setting.
    std::function<bool()> dark;
    // Where "festive_bat_companion_v1" lives; unset: the bat never stays as the companion.
    std::shared_ptr<PreferencesStore> prefs;
    // The festive date, whose year the companionship belongs to.
    std::function<FestiveDateTime()> today;
    std::uint64_t seed = 0;
};

struct BatHostRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

class FestiveBatHost : public Gtk::DrawingArea {
  public:
    enum class Kind { flyBy, hang, peek, sleep };

    explicit FestiveBatHost(FestiveBatHostDeps deps);
    ~FestiveBatHost() override;

    // The festive state changed (enabled, event): ends or schedules visits.
    void festiveChanged();
    // A visit of `kind` at `perch` (none: a fly-by; `perchKey` for a drawn view's perch) unless
    // one is on.
    // `from`: where the arrival flight starts (the old centre when the bat moves perch).
    void startVisit(Kind kind, Gtk::Widget* perch = nullptr,
                    std::optional<std::int64_t> perchKey = std::nullopt,
                    std::optional<std::pair<double, double>> from = std::nullopt);
    // Drops the fig now (the host also drops one by itself on some visits).
    void dropFig();
    // Feeds the key-sequence observer (the toplevel's key presses reach it by themselves).
    void observeKey(guint keyval);
    // The window went to the background or came back (the toplevel's iconified state feeds
    // these by itself); 30 minutes away start a new session.
    void paused();
    void resumed();
    // The companion's act now (its timer calls it): doze off or wake, or move to another perch.
    void doSomething();
    // A stretch of the wings now, when the bat hangs awake and is doing nothing else.
    void stretchNow();
    bool stretching() const { return stretch_.running(nowMs()); }

    bool visiting() const { return visit_.has_value(); }
    bool leaving() const { return leave_.started(); }
    bool figShown() const { return fig_.has_value(); }
    bool celebrating() const { return unlocked_.running(nowMs()); }
    std::optional<Kind> visitKind() const;
    bool isCompanion() const;
    bool asleep() const { return visit_ && visit_->asleep; }
    // The perch of the current visit (none for a fly-by or with no visit).
    Gtk::Widget* perchWidget() const { return visit_ ? visit_->perch : nullptr; }
    bool visitPending() const { return visitTimer_.isActive(); }
    bool companionActPending() const { return companionTimer_.isActive(); }
    // In this layer's coordinates: the bat's touch area and the fig's, when shown.
    std::optional<BatHostRect> batTouchArea() const { return batTouch_; }
    std::optional<BatHostRect> figTouchArea() const { return figTouch_; }
    std::optional<std::pair<double, double>> batCentre() const;
    bool userBusy() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;

  private:
    struct Anim {
        std::int64_t startMs = -1;
        std::int64_t durationMs = 1000;
        bool repeat = false;
        double from = 0;
        bool running(std::int64_t now) const;
        double value(std::int64_t now) const;  // 0 before it runs, 1 once it ended
        void start(std::int64_t now, std::int64_t duration, double fromValue = 0,
                   bool repeating = false);
        void stop() { startMs = -1; }
        bool started() const { return startMs >= 0; }
    };
    struct Visit {
        Kind kind = Kind::flyBy;
        Gtk::Widget* perch = nullptr;
        std::optional<std::int64_t> perchKey;
        double anchor = 0.5;
        bool fromLeft = true;
        bool lingering = false;
        bool asleep = false;
        std::optional<std::pair<double, double>> from;
        double cx = 0, cy = 0;
        double mouthX = 0, mouthY = 0;
        int id = 0;
    };
    struct Fig {
        double x = 0, y = 0;
        double startX = 0, startY = 0;
        bool held = false;
        double grabDx = 0, grabDy = 0;
        bool eating = false;
    };

    std::int64_t nowMs() const;
    bool reduced() const;
    void scheduleVisit();
    void tryVisit();
    void settle();
    void runStay(double from);
    void stayEndlessly();
    void flyAway();
    void gone();
    void shoo();
    void petted();
    void letGoFig();
    void eatFig();
    std::optional<int> festiveYear() const;
    void setCompanion(std::optional<int> year);
    void scheduleDoSomething();
    // Visible perches the companion may go to: not peek perches, not the current one.
    std::vector<BatPerch> companionPerches(bool exceptCurrent) const;
    void moveTo(const BatPerch& perch);
    void perchLost();
    void ensureTicking();
    bool onTick();
    void updateInputShape();
    std::optional<BatHostRect> perchRect(Gtk::Widget* perch,
                                         std::optional<std::int64_t> key = std::nullopt) const;

    FestiveBatHostDeps deps_;
    FestiveRandom random_;
    BatKeySequence sequence_;
    std::optional<Visit> visit_;
    std::optional<Fig> fig_;
    Anim arrive_, stay_, leave_, wake_, pet_, eat_, figFall_, unlocked_, stretch_;
    bool stretchRight_ = true;
    double leaveX_ = 0, leaveY_ = 0;
    BatSession session_;
    BatCompanionYear companion_;
    Festive lastFestive_;
    bool hidden_ = false;
    int nextVisitId_ = 0;
    double strokeDistance_ = 0;
    bool pressOnBat_ = false;
    double pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
    bool pressMoved_ = false;
    TimerSlot visitTimer_, figTimer_, stayTimer_, typingTimer_, longPressTimer_, companionTimer_,
        stretchTimer_;
    guint tick_ = 0;
    std::optional<BatHostRect> batTouch_, figTouch_;
    Cairo::RefPtr<Cairo::Region> inputShape_;  // the one last given to the widget
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last: its handlers go first, while everything they reach is still here.
    std::optional<ToplevelHooks> hooks_;
};

// The part of a perch's area that counts: all of it while at least 60 % of its width and of its
// height lie inside the window, else none.
std::optional<BatHostRect> visiblePerchRect(const BatHostRect& area, double windowWidth,
                                            double windowHeight);
// A modal dialog over `toplevel` covers every perch in it.
bool windowCoveredByDialog(GtkWidget* toplevel);

// The shared desktop test: animations disabled in the GTK settings.
bool festiveReducedMotion();

}  // namespace kestrova::festive
