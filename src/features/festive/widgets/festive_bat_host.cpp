/*
 * Runs the visits of a bat drawn over the window: a countdown chooses a perch or a fly-by, the bat
 * arrives, stays, may be petted, fed or shooed, and leaves, after which another countdown may
 * begin. `visit_` holds the visit under way and blocks a second one, while one-shot timers move it
 * from phase to phase. The `Anim` values only record a start and a length on the same clock, so
 * the frame tick redraws but decides nothing about the visit. Pointer handlers act on the touch
 * areas of the bat and its fig, and these also form the layer's input shape.
 */
#include "features/festive/widgets/festive_bat_host.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/festive/bat_sightings.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/festive_bat_motion.h"

namespace kestrova::festive {

namespace {

using namespace motion;

gboolean onToplevelKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    static_cast<FestiveBatHost*>(self)->observeKey(event->keyval);
    return FALSE;  // the key always reaches the focused view
}

// GDK gives a shifted letter its own keyval, so both cases map to one step and Caps Lock does not
// matter. Unrelated keys become `other` instead of being dropped, so the sequence also sees what
// comes between its steps.
SequenceKey sequenceKeyOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Up:
            return SequenceKey::up;
        case GDK_KEY_Down:
            return SequenceKey::down;
        case GDK_KEY_Left:
            return SequenceKey::left;
        case GDK_KEY_Right:
            return SequenceKey::right;
        case GDK_KEY_b:
        case GDK_KEY_B:
            return SequenceKey::b;
        case GDK_KEY_a:
        case GDK_KEY_A:
            return SequenceKey::a;
        default:
            return SequenceKey::other;
    }
}

gboolean onToplevelState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* host = static_cast<FestiveBatHost*>(self);
    // `new_window_state` is the whole state after the change, not the bits that changed. Any other
    // change of a window that is not minimised therefore calls `resumed()` as well, so that call
    // must bear being repeated.
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0) {
        host->paused();
    } else {
        host->resumed();
    }
    return FALSE;
}

}  // namespace

// At least 60% of the perch must be inside the window on each axis, and the rectangle comes back
// unclipped. A row 100 wide at x = -30 in an 800-wide window shows 70 and counts; at x = -50 it
// shows 50 and does not.
std::optional<BatHostRect> visiblePerchRect(const BatHostRect& r, double windowWidth,
                                            double windowHeight) {
    if (r.w <= 0 || r.h <= 0) {
        return std::nullopt;
    }
    const double seenW = std::min(r.x + r.w, windowWidth) - std::max(r.x, 0.0);
    const double seenH = std::min(r.y + r.h, windowHeight) - std::max(r.y, 0.0);
    if (seenW <= 0 || seenH <= 0 || seenW < 0.6 * r.w || seenH < 0.6 * r.h) {
        return std::nullopt;
    }
    return r;
}

bool windowCoveredByDialog(GtkWidget* toplevel) {
    bool covered = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l != nullptr && !covered; l = l->next) {
        auto* w = GTK_WINDOW(l->data);
        // Only a mapped modal window whose direct transient parent is `toplevel` counts. A window
        // without a parent gives null here, which does not match.
        covered = GTK_WIDGET(w) != toplevel && gtk_widget_get_mapped(GTK_WIDGET(w)) &&
                  gtk_window_get_modal(w) &&
                  GTK_WIDGET(gtk_window_get_transient_for(w)) == toplevel;
    }
    // The caller owns the list but not the windows in it, so only the list is freed.
    g_list_free(windows);
    return covered;
}

// Without default settings the answer is false, so animations count as allowed.
bool festiveReducedMotion() {
    auto settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

// A negative `startMs` means stopped. A repeating animation runs until it is stopped; any other
// ends once `durationMs` has passed.
bool FestiveBatHost::Anim::running(std::int64_t now) const {
    return startMs >= 0 && (repeat || now < startMs + durationMs);
}

double FestiveBatHost::Anim::value(std::int64_t now) const {
    if (startMs < 0) {
        return 0;
    }
    const double t =
        from + static_cast<double>(now - startMs) / std::max<std::int64_t>(1, durationMs);
    return repeat ? std::fmod(t, 1.0) : std::clamp(t, 0.0, 1.0);
}

void FestiveBatHost::Anim::start(std::int64_t now, std::int64_t duration, double fromValue,
                                 bool repeating) {
    startMs = now;
    durationMs = duration;
    from = fromValue;
    repeat = repeating;
}

// The initialisers after the first read `deps_`, because the parameter has been moved from by
// then. The festive state is recorded here so that the first `festiveChanged()` has something to
// compare with.
FestiveBatHost::FestiveBatHost(FestiveBatHostDeps deps)
    : deps_(std::move(deps)),
      random_(static_cast<std::int64_t>(deps_.seed)),
      companion_(deps_.prefs),
      lastFestive_(deps_.festive()) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    set_hexpand(true);
    set_vexpand(true);
    hooks_.emplace(*this, [this](GtkWidget* window) {
        return std::vector<gulong>{
            g_signal_connect(window, "key-press-event", G_CALLBACK(onToplevelKey), this),
            g_signal_connect(window, "window-state-event", G_CALLBACK(onToplevelState), this)};
    });
    // After the first frame, as the layer is ready.
    visitTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(0), [this] {
        // The slot is cleared before the next step runs, because that step may start a new timer
        // in the same slot. The other timer callbacks here keep this order too.
        visitTimer_.clear();
        scheduleVisit();
    }));
    // Read at once, so that the first festive change, which may come before the first frame and
    // replaces that timer, already knows the companion.
    companion_.load();
}

// The flag goes false for the idle callback queued in `festiveChanged()`, which holds its own
// reference to it and may run after this object is gone.
FestiveBatHost::~FestiveBatHost() {
    *alive_ = false;
    BatSightings::instance().position.reset();
    hooks_.reset();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

// Animations read the clock of the timer source that also fires the phase timers, so a phase and
// its drawing are measured alike.
std::int64_t FestiveBatHost::nowMs() const {
    return deps_.timers->now().count();
}

bool FestiveBatHost::reduced() const {
    return deps_.reducedMotion ? deps_.reducedMotion() : festiveReducedMotion();
}

bool FestiveBatHost::userBusy() const {
    return typingTimer_.isActive();
}

std::optional<FestiveBatHost::Kind> FestiveBatHost::visitKind() const {
    return visit_ ? std::optional(visit_->kind) : std::nullopt;
}

// Each key restarts the busy period. The sequence is fed first in the condition, so it follows the
// keys even while festive mode is off or motion is reduced; those checks only hold back the
// fly-by. A visit already under way makes `startVisit()` ignore the request.
void FestiveBatHost::observeKey(guint keyval) {
    typingTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(kTypingBusyMs),
                                             [this] { typingTimer_.clear(); }));
    if (sequence_.feed(sequenceKeyOf(keyval)) && deps_.festive().enabled && !reduced()) {
        startVisit(Kind::flyBy);
    }
}

// Compares the new state with the last one seen, since what matters here is the change: the bat's
// event ending, or festive mode going off. The old state is copied before `lastFestive_` is
// replaced.
void FestiveBatHost::festiveChanged() {
    const Festive previous = lastFestive_;
    const Festive next = deps_.festive();
    lastFestive_ = next;
    if (previous.visitor() == FestiveVisitor::bat && next.visitor() != FestiveVisitor::bat &&
        companion_.year()) {
        // The bat's event is over, and with it the companionship.
        companionTimer_.cancel();
        setCompanion(std::nullopt);
        if (visit_) {
            // The flight away waits for the main loop to be idle. By then the visit may already
            // have been dropped by the switch-off below, in which case `flyAway()` finds none and
            // returns.
            Glib::signal_idle().connect_once([this, alive = alive_] {
                if (*alive) {
                    flyAway();
                }
            });
        }
    }
    if (previous.enabled != next.enabled && !next.enabled) {
        // Switched off: the bat leaves at once, without a flight away.
        companionTimer_.cancel();
        stayTimer_.cancel();
        figTimer_.cancel();
        visit_.reset();
        fig_.reset();
        BatSightings::instance().position.reset();
        arrive_.stop();
        stay_.stop();
        leave_.stop();
        wake_.stop();
        eat_.stop();
        updateInputShape();
        queue_draw();
    }
    // Runs after each change, so a pending countdown is dropped and judged anew under the new
    // state. During a visit nothing is armed.
    scheduleVisit();
}

void FestiveBatHost::scheduleVisit() {
    visitTimer_.cancel();
    const Festive festive = deps_.festive();
    const bool companion = isCompanion();
    if (visit_ || !batVisitAllowed(festive, companion, session_.visitRoll, random_.nextDouble())) {
        return;
    }
    // An ordinary bat comes once a session; `batCompanion` and the year's companion are exempt.
    if (session_.visited && !festive.batCompanion && !companion) {
        return;
    }
    // The companion is back after 2 s, a `batCompanion` bat after 10 to 29 s and an ordinary one
    // after 30 to 149 s, as `nextInt` stays below its bound.
    const std::int64_t ms = companion              ? 2000
                            : festive.batCompanion ? 1000 * (10 + random_.nextInt(20))
                                                   : 1000 * (30 + random_.nextInt(120));
    visitTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(ms), [this] {
        visitTimer_.clear();
        tryVisit();
    }));
}

// Asks the questions of `scheduleVisit()` again, because the state may have changed during the
// countdown. Reduced motion is checked only here, and then no new timer is armed.
void FestiveBatHost::tryVisit() {
    const Festive festive = deps_.festive();
    const bool companion = isCompanion();
    if (visit_ || !batVisitAllowed(festive, companion, session_.visitRoll, random_.nextDouble())) {
        return;
    }
    if ((session_.visited && !festive.batCompanion && !companion) || reduced()) {
        return;
    }
    // A visit that falls due while the user types is put off by 12 s and tried again, not lost.
    if (userBusy()) {
        visitTimer_.start(deps_.timers->oneShot(std::chrono::seconds(12), [this] {
            visitTimer_.clear();
            tryVisit();
        }));
        return;
    }
    if (companion) {
        // The companion only perches; with nowhere to go it looks again shortly.
        const auto perches = companionPerches(false);
        if (perches.empty()) {
            visitTimer_.start(deps_.timers->oneShot(std::chrono::seconds(4), [this] {
                visitTimer_.clear();
                tryVisit();
            }));
        } else {
            moveTo(perches[static_cast<std::size_t>(
                random_.nextInt(static_cast<int>(perches.size())))]);
        }
        return;
    }
    std::vector<BatPerch> candidates;
    // Perches that are hidden, covered or mostly outside the window are left out before the draw,
    // so the random pick is among usable ones. With none left the bat just flies by.
    for (const BatPerch& p : mappedBatPerches()) {
        if (perchRect(p.widget, p.key)) {
            candidates.push_back(p);
        }
    }
    if (candidates.empty()) {
        startVisit(Kind::flyBy);
    } else {
        moveTo(candidates[static_cast<std::size_t>(
            random_.nextInt(static_cast<int>(candidates.size())))]);
    }
    // Marked here and not in `startVisit()`, so a fly-by called up by the key sequence does not
    // use up the session's visit. The companion returned earlier and does not count either.
    session_.visited = true;
}

void FestiveBatHost::startVisit(Kind kind, Gtk::Widget* perch, std::optional<std::int64_t> perchKey,
                                std::optional<std::pair<double, double>> from) {
    if (visit_) {
        return;
    }
    Visit v;
    v.kind = kind;
    v.perch = perch;
    v.perchKey = perchKey;
    // The anchor lies from 0.35 up to, but not including, 0.80.
    v.anchor = 0.35 + 0.45 * random_.nextDouble();
    v.fromLeft = random_.nextBool();
    v.lingering = kind == Kind::sleep && random_.nextDouble() < 0.4;
    v.asleep = kind == Kind::sleep;
    v.from = from;
    // Delayed callbacks keep this number and compare it, so a timer set for one visit cannot act
    // on a later one.
    v.id = ++nextVisitId_;
    visit_ = v;
    leave_.stop();
    wake_.stop();
    arrive_.stop();
    stretchTimer_.cancel();
    stretch_.stop();
    BatSightings::instance().notifyListeners();
    ensureTicking();
    // A fly-by and a peek have no separate arrival, so their stay begins at once.
    if (kind == Kind::flyBy || kind == Kind::peek) {
        settle();
        return;
    }
    arrive_.start(nowMs(), 1300);
    const int id = v.id;
    // `stayTimer_` serves in turn for arriving, staying, waking, eating and leaving, so one phase
    // at a time has its end pending. Code that enters a phase must take over this slot, or the
    // earlier phase would end the new one.
    stayTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(1300), [this, id] {
        stayTimer_.clear();
        if (visit_ && visit_->id == id && !leave_.started()) {
            settle();
        }
    }));
}

// Needs a current visit, as `visit_` is read unchecked. It picks the length of the stay and what
// happens during it.
void FestiveBatHost::settle() {
    const Festive festive = deps_.festive();
    const bool companion = isCompanion();
    // Outside the bat's own event figs fall only until `batFriend` is set.
    const bool dropsFigs = festive.visitor() == FestiveVisitor::bat || !festive.batFriend;
    const bool hangsOrSleeps = visit_->kind == Kind::hang || visit_->kind == Kind::sleep;
    const bool willDrop = hangsOrSleeps && !companion && dropsFigs && random_.nextDouble() < 0.5;
    const std::int64_t length = visit_->kind == Kind::flyBy  ? 2600
                                : visit_->kind == Kind::peek ? 6000
                                : willDrop                   ? 16000
                                                             : 9000;
    // Set before the stay starts, because both `runStay()` and `stayEndlessly()` take their length
    // from this field.
    stay_.durationMs = length;
    if (willDrop) {
        figTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(900), [this] {
            figTimer_.clear();
            dropFig();
        }));
    }
    if (visit_->kind == Kind::hang && !companion && random_.nextDouble() < 0.5) {
        stretchTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(2500), [this] {
            stretchTimer_.clear();
            stretchNow();
        }));
    }
    if (companion && hangsOrSleeps) {
        // The companion stays until it is shooed or its event ends, acting now and then.
        stayEndlessly();
        scheduleDoSomething();
    } else if (visit_->lingering) {
        // A lingering sleeper has no end timer, so time alone does not send it off.
        stayEndlessly();
    } else {
        runStay(0);
    }
}

// Cancelling the timer is what makes the stay endless. The animation repeats so that its progress
// keeps cycling instead of stopping at 1.
void FestiveBatHost::stayEndlessly() {
    stayTimer_.cancel();
    stay_.start(nowMs(), std::max<std::int64_t>(stay_.durationMs, 1), 0, true);
}

// Starts the stay at fraction `from` and sets the timer for the rest: 16000 ms from 0.4 leaves
// 9600 ms.
void FestiveBatHost::runStay(double from) {
    stay_.start(nowMs(), std::max<std::int64_t>(stay_.durationMs, 1), from);
    const int id = visit_->id;
    const auto left = static_cast<std::int64_t>((1 - from) * static_cast<double>(stay_.durationMs));
    stayTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(left), [this, id] {
        stayTimer_.clear();
        if (!visit_ || visit_->id != id || leave_.started() || wake_.running(nowMs())) {
            return;
        }
        // While the user holds the fig the bat does not leave; the last fifth of the stay is run
        // again, as often as needed.
        if (fig_ && fig_->held) {
            runStay(0.8);
        } else if (visit_->kind == Kind::flyBy || visit_->kind == Kind::peek) {
            gone();
        } else {
            flyAway();
        }
    }));
}

// May be called repeatedly: once `leave_` has started, further calls return. It stays started
// until `gone()` stops it, and petting, shooing and feeding check it to leave a departing bat
// alone. The flight begins at the bat's current centre, so that is saved first.
void FestiveBatHost::flyAway() {
    if (!visit_ || leave_.started()) {
        return;
    }
    stayTimer_.cancel();
    arrive_.stop();
    stay_.stop();
    wake_.stop();
    eat_.stop();
    stretchTimer_.cancel();
    stretch_.stop();
    leaveX_ = visit_->cx;
    leaveY_ = visit_->cy;
    leave_.start(nowMs(), 1100);
    stayTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(1100), [this] {
        stayTimer_.clear();
        gone();
    }));
}

// The common end of a departure. The touch areas are cleared before the input shape is rebuilt, so
// the spot where the bat was lets clicks through again.
void FestiveBatHost::gone() {
    companionTimer_.cancel();
    stretchTimer_.cancel();
    stayTimer_.cancel();
    figTimer_.cancel();
    visit_.reset();
    BatSightings::instance().position.reset();
    fig_.reset();
    leave_.stop();
    figFall_.stop();
    batTouch_.reset();
    figTouch_.reset();
    updateInputShape();
    queue_draw();
    const Festive festive = deps_.festive();
    if (!festive.enabled) {
        return;
    }
    visitTimer_.cancel();
    // The companion looks for a perch again after 4 s and a `batCompanion` bat after 10 to 20 s.
    // For an ordinary bat nothing is armed here.
    if (isCompanion()) {
        visitTimer_.start(deps_.timers->oneShot(std::chrono::seconds(4), [this] {
            visitTimer_.clear();
            tryVisit();
        }));
    } else if (festive.batCompanion) {
        visitTimer_.start(
            deps_.timers->oneShot(std::chrono::seconds(10 + random_.nextInt(11)), [this] {
                visitTimer_.clear();
                tryVisit();
            }));
    }
}

void FestiveBatHost::dropFig() {
    const Festive festive = deps_.festive();
    const bool dropsFigs = festive.visitor() == FestiveVisitor::bat || !festive.batFriend;
    // Checked again because the fig was planned 900 ms earlier, and the visit or festive state may
    // have changed since.
    if (!visit_ || fig_ || isCompanion() || !dropsFigs) {
        return;
    }
    Fig f;
    // The fig falls within the middle half of the layer, x from 200 to 600 when it is 800 wide,
    // and starts 20 above the top edge, out of sight.
    f.x = get_width() * (0.25 + 0.5 * random_.nextDouble());
    f.startX = f.x;
    f.startY = -20;
    f.y = -20;
    fig_ = f;
    figFall_.start(nowMs(), 750);
    // The bat waits for its fig until it is fed or shooed.
    stayEndlessly();
    ensureTicking();
}

void FestiveBatHost::shoo() {
    if (!visit_ || leave_.started() || wake_.running(nowMs())) {
        return;
    }
    if (isCompanion()) {
        // Shooed away, the bat is no longer the companion this year until it is fed again.
        companionTimer_.cancel();
        setCompanion(std::nullopt);
    }
    // A sleeping bat wakes for 450 ms before it flies. Until then `wake_` is running, which makes
    // further shooing and petting do nothing.
    if (visit_->asleep) {
        stayTimer_.cancel();
        stay_.stop();
        wake_.start(nowMs(), 450);
        const int id = visit_->id;
        stayTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(450), [this, id] {
            stayTimer_.clear();
            if (visit_ && visit_->id == id) {
                flyAway();
            }
        }));
        return;
    }
    flyAway();
}

void FestiveBatHost::petted() {
    const std::int64_t now = nowMs();
    // In the first half of a petting, 700 ms, another is ignored; after that it starts the
    // animation over.
    if (!visit_ || leave_.started() || wake_.running(now) ||
        (pet_.running(now) && pet_.value(now) < 0.5)) {
        return;
    }
    pet_.start(now, 1400);
    // Petted 6 s into a 9 s stay, the bat stands at two thirds and goes back to one third, so
    // about 6 s remain instead of 3. Endless stays are left out, since `runStay()` would give them
    // an end.
    if (!isCompanion() && !visit_->lingering && stay_.running(now) && !stay_.repeat) {
        // Petting keeps the bat longer: the stay runs again from half of where it stood.
        runStay(stay_.value(now) / 2);
    }
}

// Needs a fig in hand. It is eaten if let go close enough to a bat that has arrived and is not
// leaving; otherwise it falls again from where it was released.
void FestiveBatHost::letGoFig() {
    fig_->held = false;
    const std::int64_t now = nowMs();
    if (visit_ && !leave_.started() && !arrive_.running(now) &&
        figIsEaten(std::hypot(fig_->x - visit_->cx, fig_->y - visit_->cy))) {
        eatFig();
        return;
    }
    fig_->startX = fig_->x;
    fig_->startY = fig_->y;
    figFall_.start(now, 750);
}

void FestiveBatHost::eatFig() {
    if (deps_.addHeart) {
        const int before = deps_.batHearts ? deps_.batHearts() : 0;
        const int now = deps_.addHeart();
        // True when the count passes from below three to three or more: going from 2 to 3 hearts
        // starts the celebration, 3 to 4 does not.
        if (before < 3 && now > 2) {
            unlocked_.start(nowMs(), 2600);  // friends for good
        }
    }
    fig_->startX = fig_->x;
    fig_->startY = fig_->y;
    // A fig being eaten can no longer be picked up.
    fig_->eating = true;
    wake_.stop();
    eat_.start(nowMs(), 750);
    const int id = visit_->id;
    // Taking over `stayTimer_` drops any pending end of the stay, so the bat does not leave in the
    // middle of its meal.
    stayTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(750), [this, id] {
        stayTimer_.clear();
        fig_.reset();
        if (!visit_ || visit_->id != id || leave_.started()) {
            return;
        }
        // Eating wakes the bat for good, so a later shoo sends it off without the waking pause.
        visit_->asleep = false;
        pet_.start(nowMs(), 1400);
        if (deps_.festive().visitor() == FestiveVisitor::bat && festiveYear()) {
            // Fed during its own event, the bat stays on as the companion for the year.
            setCompanion(festiveYear());
            stayEndlessly();
            scheduleDoSomething();
        } else {
            runStay(0.4);
        }
    }));
}

void FestiveBatHost::ensureTicking() {
    if (tick_ == 0) {
        tick_ =
            add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return onTick(); });
    }
}

// The redraw comes before the check, so one more frame is drawn after the bat has gone and wipes
// it away. The unlock animation can outlast the visit and keeps the frames coming.
bool FestiveBatHost::onTick() {
    queue_draw();
    if (!visit_ && !fig_ && !unlocked_.running(nowMs())) {
        // GTK removes a callback that returns false. The id must be zeroed with it, or
        // `ensureTicking()` would not start a new one and the destructor would remove an id that
        // no longer exists.
        tick_ = 0;
        return false;
    }
    return true;
}

std::optional<BatHostRect> FestiveBatHost::perchRect(Gtk::Widget* perch,
                                                     std::optional<std::int64_t> key) const {
    // A perch counts while it is drawn (an offstage page is not), its window is not covered by a
    // modal dialog, and most of it is inside the window.
    if (perch == nullptr || !perch->get_is_drawable() || perch->get_toplevel() != get_toplevel() ||
        windowCoveredByDialog(GTK_WIDGET(perch->get_toplevel()->gobj()))) {
        return std::nullopt;
    }
    // Without a key the whole widget is the perch; with one, just the area drawn for that key,
    // given relative to the widget.
    BatPerchArea area{0, 0, 0, static_cast<double>(perch->get_allocated_width()),
                      static_cast<double>(perch->get_allocated_height())};
    if (key) {
        const auto drawn = drawnBatPerchArea(perch, *key);
        if (!drawn) {
            return std::nullopt;  // the row left the view
        }
        area = *drawn;
    }
    int x = 0, y = 0;
    // Moves the perch's origin into this layer's coordinates, in which the bat is placed. The cast
    // is needed because gtkmm takes the target widget as non-const.
    if (!perch->translate_coordinates(const_cast<FestiveBatHost&>(*this), 0, 0, x, y)) {
        return std::nullopt;
    }
    return visiblePerchRect({x + area.x, y + area.y, area.w, area.h}, get_width(), get_height());
}

void FestiveBatHost::on_realize() {
    Gtk::DrawingArea::on_realize();
    // A window made anew has no input shape: the whole layer would take the page's clicks.
    inputShape_.clear();
    updateInputShape();
}

// Limits pointer input to the bat and the fig. With neither on screen the region is empty, and
// clicks go to the views below.
void FestiveBatHost::updateInputShape() {
    auto region = Cairo::Region::create();
    for (const auto& r : {batTouch_, figTouch_}) {
        if (r) {
            region->do_union(Cairo::RectangleInt{
                static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                static_cast<int>(std::ceil(r->w)), static_cast<int>(std::ceil(r->h))});
        }
    }
    // Every frame of the window draws this layer, and a new input shape on a shown window makes
    // GDK look again, in an idle of its own, for the window under the pointer. So the shape is
    // given only when it changes, and again to every window the layer is realized in. It goes
    // through the widget: GTK gives the widget's shape to its window once the realize handlers
    // ran, so a shape set on the new window alone would be undone at once.
    if (inputShape_ && cairo_region_equal(inputShape_->cobj(), region->cobj())) {
        return;
    }
    gtk_widget_input_shape_combine_region(GTK_WIDGET(gobj()), region->cobj());
    inputShape_ = region;
}

std::optional<std::pair<double, double>> FestiveBatHost::batCentre() const {
    if (!visit_) {
        return std::nullopt;
    }
    return std::pair{visit_->cx, visit_->cy};
}

bool FestiveBatHost::on_button_press_event(GdkEventButton* event) {
    // GTK sends double and triple clicks as extra events beside the plain presses; those are
    // ignored so that a press is not handled twice.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) {
        return true;
    }
    // The fig is tested before the bat, so where the two overlap the fig is picked up.
    if (fig_ && figTouch_ && figTouch_->contains(event->x, event->y) && !fig_->eating) {
        figFall_.stop();
        fig_->held = true;
        // Keeping the offset stops the fig from jumping to the pointer: a fig at 100 pressed at 96
        // keeps 4, and moving to 150 puts it at 154.
        fig_->grabDx = fig_->x - event->x;
        fig_->grabDy = fig_->y - event->y;
        return true;
    }
    if (batTouch_ && batTouch_->contains(event->x, event->y)) {
        // What the press means is still open: a quick tap shoos, while holding for 500 ms or
        // stroking pets. `pressMoved_` marks a press that is no longer a tap.
        pressOnBat_ = true;
        pressMoved_ = false;
        pressX_ = lastX_ = event->x;
        pressY_ = lastY_ = event->y;
        strokeDistance_ = 0;
        longPressTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(500), [this] {
            longPressTimer_.clear();
            if (pressOnBat_ && !pressMoved_) {
                pressMoved_ = true;  // a long press is not a tap
                petted();
            }
        }));
    }
    return true;
}

bool FestiveBatHost::on_motion_notify_event(GdkEventMotion* event) {
    if (fig_ && fig_->held) {
        fig_->x = event->x + fig_->grabDx;
        fig_->y = event->y + fig_->grabDy;
        queue_draw();
    } else if (pressOnBat_) {
        const double step = std::hypot(event->x - lastX_, event->y - lastY_);
        lastX_ = event->x;
        lastY_ = event->y;
        // Distance from the press point decides whether it is still a tap, with 6 units allowed
        // for an unsteady hand. Stroking counts the length of the path instead, so rubbing to and
        // fro adds up: four strokes of 10 make 40 and pet once.
        if (std::hypot(event->x - pressX_, event->y - pressY_) > 6) {
            pressMoved_ = true;
        }
        strokeDistance_ += step;
        if (strokeDistance_ >= 36) {
            strokeDistance_ = 0;
            petted();
        }
    }
    return true;
}

bool FestiveBatHost::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) {
        return true;
    }
    if (fig_ && fig_->held) {
        letGoFig();
    } else if (pressOnBat_) {
        longPressTimer_.cancel();
        // A long press set `pressMoved_` too, so letting go after petting does not shoo the bat.
        if (!pressMoved_) {
            shoo();
        }
    }
    pressOnBat_ = false;
    return true;
}

}  // namespace kestrova::festive
