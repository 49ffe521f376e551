/*
 * Shows a pane's tabs in a row that scrolls sideways, and turns clicks and drops into callbacks.
 * showPane stores the pane, then updates the existing faces in place or rebuilds the tab widgets,
 * and posts a scroll to the active tab when needed. tabWidth_ is the width the layout aims for;
 * shownWidth_ and shownHeight_ are what the tabs have during an animation. tabs_, tabIds_ and
 * faces_ run parallel to pane_.tabs and share its indexes. A drag over the strip sets mark_, which
 * drawMark paints on a layer above the tabs, and a drop reaches its callback from the idle loop.
 */
#include "features/home_screen/widgets/editor_tab_strip.h"

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "design/chrome/pointer_modality.h"
#include "design/motion/easing.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/drawing_layer.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/festive_spots.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/widgets/editor_workspace_view.h"
#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {

namespace {

constexpr int kStripHeight = 48;
// The widest an edge fade gets. drawMark caps it at half the layer, so on a 30 px layer each fade
// is 15 px and the two do not overlap.
constexpr double kFadeWidth = 20;
// Fast at first and slow at the end. It drives the tab resize; the scroll and the outline fade use
// 1 - (1 - t)^3 instead.
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
// GTK 3 shows a tooltip this long after it is asked to (a fixed delay, not a setting).
constexpr int kGtkTooltipDelayMillis = 500;

// What the strip accepts: notes from the list and tabs of this application. The receiving handler
// tells them apart by the target's name.
std::vector<Gtk::TargetEntry> stripTargets() {
    auto targets = noteDragTargets();
    targets.emplace_back(kEditorTabTarget, Gtk::TARGET_SAME_APP);
    return targets;
}

// Reads the "pane,tab" text that a tab's drag-data handler writes: "3,17" gives {3, 17}. A missing
// comma, a part that does not start with a number or one too large for 64 bits gives nullopt, and
// the drop then does nothing.
std::optional<std::pair<std::int64_t, std::int64_t>> parseTab(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::int64_t pane = 0;
    std::int64_t tab = 0;
    if (std::from_chars(text.data(), text.data() + comma, pane).ec != std::errc() ||
        std::from_chars(text.data() + comma + 1, text.data() + text.size(), tab).ec != std::errc())
        return std::nullopt;
    return std::make_pair(pane, tab);
}

// Makes a menu row with its shortcut dimmed at the far end; an empty shortcut leaves that label
// out. The item is managed, so the caller has to append it to a menu, which then owns it.
Gtk::MenuItem* menuItem(const std::string& label, const std::string& shortcut, bool enabled,
                        std::function<void()> action) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    // The line limit works only on a label that both wraps and ellipsizes, so these settings
    // belong together: a long title takes two lines and then ends in an ellipsis.
    text->set_lines(2);
    text->set_line_wrap(true);
    text->set_max_width_chars(36);
    box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (!shortcut.empty()) {
        auto* keys = Gtk::make_managed<Gtk::Label>(shortcut);
        keys->get_style_context()->add_class("dim-label");
        box->pack_end(*keys, Gtk::PACK_SHRINK);
    }
    item->add(*box);
    item->set_sensitive(enabled);
    item->signal_activate().connect([action = std::move(action)] {
        // After the menu has gone: the action may rebuild the strip that owns it.
        Glib::signal_idle().connect_once(action);
    });
    return item;
}

}  // namespace

// Builds the fixed parts and connects their handlers; the tabs themselves come with showPane. The
// drag record may be null. A tab writes its pane and id there when its drag begins, which lets the
// motion handler below know what is being dragged before any data arrives.
EditorTabStrip::EditorTabStrip(std::int64_t paneId, std::shared_ptr<TabDragRecord> drag,
                               EditorTabStripCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      paneId_(paneId),
      drag_(std::move(drag)),
      callbacks_(std::move(callbacks)) {
    set_name("editor-tab-strip");
    festive::registerBatPerch(*this, festive::BatPerchKind::hangBelow);
    set_size_request(-1, kStripHeight);
    row_.set_name("editor-tab-row");
    row_.set_valign(Gtk::ALIGN_CENTER);
    // Scrolls sideways without bars, and never widens the pane.
    scroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroll_.add(row_);
    scroll_.set_hexpand(true);
    scroll_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    // Connected ahead of the default handler (the false), so onScroll can consume the wheel before
    // the scrolled window acts on it.
    scroll_.signal_scroll_event().connect(sigc::mem_fun(*this, &EditorTabStrip::onScroll), false);
    // The fades and the insertion mark are drawn in the layer's fixed coordinates from the scroll
    // offset, so they have to be painted again whenever it changes.
    scroll_.get_hadjustment()->signal_value_changed().connect([this] { markLayer_.queue_draw(); });
    scroll_.signal_size_allocate().connect([this](Gtk::Allocation&) { layoutTabs(); });
    markLayer_.signal_draw().connect(sigc::mem_fun(*this, &EditorTabStrip::drawMark));
    area_.add(scroll_);
    design::addDrawingLayer(area_, markLayer_);  // the tabs beneath take the pointer
    pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

    options_.set_image_from_icon_name("view-more-horizontal-symbolic", Gtk::ICON_SIZE_MENU);
    options_.set_relief(Gtk::RELIEF_NONE);
    options_.set_tooltip_text("Tab options");
    options_.set_name("editor-tab-options");
    options_.set_size_request(40, 40);
    options_.set_valign(Gtk::ALIGN_CENTER);
    options_.signal_clicked().connect([this] {
        Gtk::Menu& menu = buildMenu();
        // 260 wide, its right edge on the button's, 4 below it; the button shows as selected
        // while the menu is open (a press on it then closes the menu).
        menu.property_rect_anchor_dy() = 4;
        options_.get_style_context()->add_class("menu-open");
        options_.set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
        // buildMenu makes a new menu for each click, so this handler is connected once per menu
        // and does not pile up.
        menu.signal_hide().connect([this] {
            options_.get_style_context()->remove_class("menu-open");
            options_.unset_state_flags(Gtk::STATE_FLAG_CHECKED);
        });
        menu.popup_at_widget(&options_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
    });
    newTab_.set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_MENU);
    newTab_.set_relief(Gtk::RELIEF_NONE);
    newTab_.set_name("editor-new-tab");
    newTab_.set_tooltip_text("New tab (" + shortcutLabel({"t", true}) + ")");
    newTab_.set_valign(Gtk::ALIGN_CENTER);
    newTab_.signal_clicked().connect([this] {
        if (callbacks_.newTab)
            callbacks_.newTab();
    });
    actions_.pack_start(options_, Gtk::PACK_SHRINK);
    actions_.pack_start(newTab_, Gtk::PACK_SHRINK);
    pack_start(actions_, Gtk::PACK_SHRINK);
    show_all();

    // Tabs grow to finger size (and lose the hover-only close buttons) after a touch, and back.
    modalityListener_ = design::PointerModality::instance().addListener([this](bool) {
        // track_obj drops the posted call if the strip is destroyed first. The listener itself is
        // not tracked, so the destructor has to remove it by its id.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuildForPointer(); }, *this));
    });
    // With DEST_DEFAULT_ALL, GTK checks the targets, answers the motion, asks for the data on a
    // drop and finishes the drag. The handlers below therefore just place the mark and act on the
    // data.
    area_.drag_dest_set(stripTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    area_.signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, int x, int, guint) {
            // The pointer's x counts from the visible edge, while tab positions count from the
            // start of the row: x = 100 with the row scrolled by 250 is 350 in the row.
            const double rowX = x + scroll_.get_hadjustment()->get_value();
            std::optional<std::int64_t> pane;
            std::optional<std::int64_t> tab;
            if (drag_ && drag_->paneAndTab) {
                pane = drag_->paneAndTab->first;
                tab = drag_->paneAndTab->second;
            }
            const auto index = indexAt(rowX, pane, tab);
            // A note from the list (not a tab) arms the strip's outline while it hovers.
            const bool note = !(drag_ && drag_->paneAndTab);
            // Motion events come in a stream; the layer is redrawn just when the mark moves to
            // another place, appears or goes.
            if (index != mark_) {
                mark_ = index;
                markLayer_.queue_draw();
            }
            setNoteHover(note);
            return false;
        });
    // GTK also sends a leave just before a drop, so mark_ is gone by the time the data arrives.
    // The data handler works out the index again from its own x.
    area_.signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
        mark_.reset();
        setNoteHover(false);
        markLayer_.queue_draw();
    });
    area_.signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&, int x,
                                                     int, const Gtk::SelectionData& data, guint,
                                                     guint) {
        const double rowX = x + scroll_.get_hadjustment()->get_value();
        mark_.reset();
        setNoteHover(false);
        markLayer_.queue_draw();
        if (data.get_target() == kEditorTabTarget) {
            if (const auto tab = parseTab(data.get_data_as_string()))
                dropTabAt(tab->first, tab->second, rowX);
            return;
        }
        const auto ids = noteDragIds(data);
        // A drag may carry several notes; the first one is dropped here.
        if (!ids.empty())
            dropNoteAt(ids.front(), rowX);
    });
}

// The height the tabs should end up with for the pointer in use. During a resize they show
// shownHeight_ instead.
int EditorTabStrip::tabHeight() const {
    return design::PointerModality::instance().isTouch() ? kEditorTouchTabHeight : kEditorTabHeight;
}

// The listener, the timers and the tick callbacks hold a plain pointer to the strip, so they are
// stopped first. The long presses were built on the tabs' buttons and go before the tabs. Each tab
// leaves the row before its unique_ptr in tabs_ destroys it.
EditorTabStrip::~EditorTabStrip() {
    design::PointerModality::instance().removeListener(modalityListener_);
    pointerRebuild_.disconnect();
    disarmTabTooltip();
    if (revealTick_ != 0)
        scroll_.remove_tick_callback(revealTick_);
    if (resizeTick_ != 0)
        row_.remove_tick_callback(resizeTick_);
    if (outlineTick_ != 0)
        markLayer_.remove_tick_callback(outlineTick_);
    longPresses_.clear();
    for (auto& tab : tabs_)
        row_.remove(*tab);
}

// Takes x in row coordinates. A tab dragged within this pane also passes its own index: with tabs
// 5, 8 and 9, dragging 8 gives own = 1. For a note, or a tab from another pane, own stays empty.
std::optional<int> EditorTabStrip::indexAt(double x, std::optional<std::int64_t> draggedFromPane,
                                           std::optional<std::int64_t> draggedTab) const {
    std::optional<int> own;
    if (draggedFromPane == paneId_ && draggedTab) {
        const int p = pane_.indexOfTab(*draggedTab);
        if (p >= 0)
            own = p;
    }
    return tabInsertionIndex(x, tabWidth_, static_cast<int>(pane_.tabs.size()), own);
}

// The index is taken now, from the layout the user dropped on, and not when the idle call runs.
// The callback is copied, so the posted call does not need the strip to be alive. An empty index
// makes the drop do nothing.
void EditorTabStrip::dropTabAt(std::int64_t fromPaneId, std::int64_t tabId, double x) {
    const auto index = indexAt(x, fromPaneId, tabId);
    if (index && callbacks_.tabDropped) {
        // After the drag ends: the dragged tab's widget may go away with the change.
        Glib::signal_idle().connect_once([cb = callbacks_.tabDropped, fromPaneId, tabId,
                                          i = *index] { cb(fromPaneId, tabId, i); });
    }
}

// The index is worked out without a dragged tab, as a note has no place of its own in the row. The
// callback is copied as in dropTabAt.
void EditorTabStrip::dropNoteAt(std::int64_t thoughtId, double x) {
    const auto index = indexAt(x, std::nullopt, std::nullopt);
    if (index && callbacks_.noteDropped) {
        Glib::signal_idle().connect_once(
            [cb = callbacks_.noteDropped, thoughtId, i = *index] { cb(thoughtId, i); });
    }
}

// Keeps the widgets where it can, so a renamed note does not disturb a hover or a press under way.
// Going from tabs 1, 2, 3 to 1, 3, 2 with the same active tab rebuilds them but asks for no
// scroll, since neither the active tab nor the count changed.
void EditorTabStrip::showPane(const EditorPane& pane, bool focused, bool severalPanes) {
    const bool reveal = pane.activeTabId != pane_.activeTabId ||
                        pane.tabs.size() != pane_.tabs.size() || tabs_.empty();
    // The same tabs in the same places and states: only their labels may have changed.
    const bool sameTabs =
        !tabs_.empty() && !reveal && focused == focused_ && severalPanes == severalPanes_ &&
        std::equal(pane.tabs.begin(), pane.tabs.end(), tabIds_.begin(), tabIds_.end(),
                   [](const EditorTab& tab, std::int64_t id) { return tab.id == id; });
    // Stored after the comparisons above, which need the old state, and before refreshFaces and
    // rebuild, which read the new one.
    pane_ = pane;
    focused_ = focused;
    severalPanes_ = severalPanes;
    if (!sameTabs || !refreshFaces())
        rebuild();
    if (reveal) {
        // Scrolling needs the row's new extent, which comes with the next layout. While the strip
        // has no width yet, revealActive returns at once, and layoutTabs reveals the tab after the
        // first real width.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { revealActive(true); }, *this));
    }
}

// Prefers the full label, which brings traits and may carry the sensitive mark, and falls back to
// labelOf, which gives a title alone. If neither callback knows the note, the title is empty, and
// armTabTooltip then shows no tooltip.
EditorTabStrip::FaceLabel EditorTabStrip::faceLabelOf(std::int64_t thoughtId) const {
    FaceLabel face;
    face.label = callbacks_.thoughtLabelOf ? callbacks_.thoughtLabelOf(thoughtId) : std::nullopt;
    if (face.label) {
        face.title = face.label->title;
        face.sensitive = callbacks_.sensitiveMark && callbacks_.sensitiveMark(*face.label);
    } else if (callbacks_.labelOf) {
        face.title = callbacks_.labelOf(thoughtId).value_or("");
    }
    return face;
}

// Updates the faces without replacing widgets, or returns false with nothing changed so that
// showPane rebuilds. A changed sensitive state needs a rebuild because the dot is added only while
// a tab is being made. The labels are all checked before the first face is written, so no
// half-updated row is left behind.
bool EditorTabStrip::refreshFaces() {
    std::vector<FaceLabel> labels;
    for (std::size_t i = 0; i < faces_.size() && i < pane_.tabs.size(); ++i) {
        labels.push_back(faceLabelOf(pane_.tabs[i].thoughtId));
        if (labels.back().sensitive != faces_[i].sensitive)
            return false;
    }
    // The loop above stops at the shorter list, so a shortfall here means some tab has no face to
    // update.
    if (labels.size() != pane_.tabs.size())
        return false;
    const auto festive =
        callbacks_.festiveEvent ? callbacks_.festiveEvent() : std::optional<std::string>();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        TabFace& face = faces_[i];
        const FaceLabel& label = labels[i];
        // showPane matches tabs by their id alone, so a tab may have kept its id and now show
        // another note.
        face.thoughtId = pane_.tabs[i].thoughtId;
        // Setting a label's text lays it out again even when the text is the same.
        if (face.title->get_text() != label.title) {
            face.title->set_text(label.title);
            // Neither the accessible name nor the shared title string follows the label's text by
            // itself. The hover handler reads that string when the mouse enters the tab.
            face.select->get_accessible()->set_name(label.title);
            *face.titleText = label.title;
        }
        // An empty value is passed on when there is no label, because a reused glyph may still
        // hold the traits of what it showed before.
        face.glyph->setTraits(label.label ? std::optional(label.label->traits) : std::nullopt);
        face.glyph->setFestiveEvent(festive);
    }
    return true;
}

// Replaces all the tab widgets with new ones made from pane_. The tooltip and the long presses
// refer to the old buttons, so they go first, and each tab leaves the row before it is destroyed.
// faces_ holds pointers into those tabs and must be emptied with them. A caller must not be inside
// a signal of one of the tabs.
void EditorTabStrip::rebuild() {
    disarmTabTooltip();
    longPresses_.clear();
    for (auto& tab : tabs_)
        row_.remove(*tab);
    tabs_.clear();
    tabIds_.clear();
    faces_.clear();
    // An allocated width of 1 or less means the strip has not been laid out, so editorTabWidth is
    // told that the width is unknown.
    tabWidth_ = editorTabWidth(scroll_.get_allocated_width() > 1
                                   ? std::optional<double>(scroll_.get_allocated_width())
                                   : std::nullopt,
                               pane_.tabs.size());
    // New tabs come at the size the others show now, and all of them go on to the new size.
    for (const auto& tab : pane_.tabs) {
        // makeTab also appends to faces_ and longPresses_, so making the tabs in pane order keeps
        // the parallel lists in step.
        auto widget = makeTab(tab, pane_.activeTabId == tab.id);
        row_.pack_start(*widget, Gtk::PACK_SHRINK);
        tabs_.push_back(std::move(widget));
        tabIds_.push_back(tab.id);
    }
    row_.show();
    resizeTabs();
}

// A rebuild would destroy a long press in the middle of its gesture, so while one is busy this
// tries again every 100 ms. Dropping the earlier timer first leaves at most one waiting, even if
// the pointer kind changes several times.
void EditorTabStrip::rebuildForPointer() {
    pointerRebuild_.disconnect();
    const bool busy = std::any_of(longPresses_.begin(), longPresses_.end(),
                                  [](const auto& press) { return press->busy(); });
    if (busy) {
        pointerRebuild_ = Glib::signal_timeout().connect(
            [this] {
                rebuildForPointer();
                // The call above has set a new timer if one is still needed, so this one ends.
                return false;
            },
            100);
        return;
    }
    rebuild();
}

// Returns null for a tab that is not in this strip. The strip keeps ownership, and the next
// rebuild destroys the widget.
Gtk::Widget* EditorTabStrip::tabWidget(std::int64_t tabId) const {
    for (std::size_t i = 0; i < tabIds_.size(); ++i) {
        if (tabIds_[i] == tabId)
            return tabs_[i].get();
    }
    return nullptr;
}

// Starts the wait for one tab's title, replacing any earlier wait. A pressed tab is held in
// quietTab_ and gets no title until the pointer has left it or its drag has ended.
void EditorTabStrip::armTabTooltip(Gtk::Widget& select, std::int64_t tabId,
                                   const std::string& title) {
    disarmTabTooltip();
    if (title.empty() || quietTab_ == tabId)
        return;
    tooltipTab_ = &select;
    // The timer covers the wait less GTK's own delay, so the two add up to kTabTooltipMillis. It
    // uses tooltipTab_ as a plain pointer, which holds because the tooltip is disarmed before the
    // tabs are destroyed.
    tooltipTimer_ = Glib::signal_timeout().connect(
        [this, title] {
            // The text is set at this point and not on entering the tab, since GTK would otherwise
            // show it after its own shorter delay.
            gtk_widget_set_tooltip_text(tooltipTab_->gobj(), title.c_str());
            gtk_widget_trigger_tooltip_query(tooltipTab_->gobj());
            return false;
        },
        kTabTooltipMillis - kGtkTooltipDelayMillis);
}

// Stops the wait and takes the text off the button, which also ends a tooltip already on screen.
// It may be called with nothing armed, and it must run before the tab's button is destroyed.
void EditorTabStrip::disarmTabTooltip() {
    tooltipTimer_.disconnect();
    if (tooltipTab_ != nullptr) {
        gtk_widget_set_tooltip_text(tooltipTab_->gobj(), nullptr);
        tooltipTab_ = nullptr;
    }
}

// Runs inside the scroll area's size allocation, so it records the new width and leaves the
// resizing to the idle loop. A change under half a pixel, such as 180.0 to 180.3, is ignored. The
// first real width passes regardless, because the tabs must be placed even if rebuild had already
// guessed that width.
void EditorTabStrip::layoutTabs() {
    const double w =
        editorTabWidth(static_cast<double>(scroll_.get_allocated_width()), pane_.tabs.size());
    const bool first = !laidOut_ && scroll_.get_allocated_width() > 1;
    if (first)
        laidOut_ = true;
    if (std::abs(w - tabWidth_) < 0.5 && !first)
        return;
    tabWidth_ = w;
    // Not inside this allocation. The first real width places the tabs: nothing is seen to move.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, first] {
            // Resized before revealing: if this starts an animation, revealActive sees it and
            // waits for its end.
            resizeTabs(!first);
            revealActive(false);
        },
        *this));
}

// Takes the tabs from the size they show now to tabWidth_ and tabHeight(), animated or at once. A
// new target during an animation starts from the size reached so far, so the tabs do not jump.
void EditorTabStrip::resizeTabs(bool animate) {
    const double width = tabWidth_;
    const double height = tabHeight();
    if (resizing() && width == resizeToWidth_ && height == resizeToHeight_)
        return;  // already heading there
    if (resizeTick_ != 0) {
        row_.remove_tick_callback(resizeTick_);
        resizeTick_ = 0;
    }
    const bool settled = std::abs(width - shownWidth_) < 0.5 && height == shownHeight_;
    // No animation where there is nothing to move, before the first real width, with reduced
    // motion, or while the row is not on screen.
    if (settled || !animate || !laidOut_ || design::ThemeRuntime::reducedMotion() ||
        !row_.get_mapped()) {
        shownWidth_ = width;
        shownHeight_ = height;
        applyShownSize();
        // A reveal may still be waiting for an animation that was cancelled above, so the direct
        // path has to release it too.
        revealAfterResizing();
        return;
    }
    resizeFromWidth_ = shownWidth_;
    resizeFromHeight_ = shownHeight_;
    resizeToWidth_ = width;
    resizeToHeight_ = height;
    resizeBegan_ = design::motionNowUs();
    resizeTick_ = row_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Progress follows the clock and not the number of frames, so a slow frame does not
        // lengthen the animation. Going from 200 to 120, an eased value of 0.5 shows 160.
        const double t =
            std::min(1.0, (design::motionNowUs() - resizeBegan_) / (kTabResizeMillis * 1000.0));
        const double eased = kEaseOut(t);
        shownWidth_ = resizeFromWidth_ + (resizeToWidth_ - resizeFromWidth_) * eased;
        shownHeight_ = resizeFromHeight_ + (resizeToHeight_ - resizeFromHeight_) * eased;
        applyShownSize();
        if (t < 1)
            return true;
        // Returning false removes the callback, so its id is cleared here; otherwise a later
        // resize would try to remove it again.
        resizeTick_ = 0;
        revealAfterResizing();
        return false;
    });
}

void EditorTabStrip::revealAfterResizing() {
    // This tests whether a reveal is waiting, not whether it is animated: a stored false still
    // reveals the tab, without the animation.
    if (const auto animate = revealAfterResize_) {
        revealAfterResize_.reset();
        // After the layout that gives the row its final extent.
        Glib::signal_idle().connect_once(
            sigc::track_obj([this, a = *animate] { revealActive(a); }, *this));
    }
}

// Rounds as packTab does, width down and height to the nearest, so tabs made during an animation
// match the others.
void EditorTabStrip::applyShownSize() {
    for (auto& tab : tabs_)
        tab->set_size_request(static_cast<int>(shownWidth_),
                              static_cast<int>(std::lround(shownHeight_)));
}

// Scrolls by the least that brings the active tab fully into view, and not at all if it is already
// there. Positions come from tabWidth_, the final width.
void EditorTabStrip::revealActive(bool animate) {
    // Requests made during one resize merge into a single reveal, which is animated if any of them
    // asked for that.
    if (resizing()) {
        // The row's extent is still on its way: reveal from where the tabs end up.
        revealAfterResize_ = revealAfterResize_.value_or(false) || animate;
        return;
    }
    const int p = pane_.indexOfTab(pane_.activeTabId);
    auto adj = scroll_.get_hadjustment();
    if (p < 0 || scroll_.get_allocated_width() <= 1)
        return;
    // The tab's left edge in the row. With the offset at 0 and 300 visible, a tab 120 wide
    // starting at 250 ends at 370, so the target is 70.
    const double start = p * (tabWidth_ + kTabGap);
    const double offset = adj->get_value();
    const double visible = adj->get_page_size();
    double target = offset;
    if (start < offset)
        target = start;
    else if (start + tabWidth_ > offset + visible)
        target = start + tabWidth_ - visible;
    else
        return;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow.
    target = std::clamp(target, 0.0, std::max(0.0, adj->get_upper() - visible));
    // An earlier scroll would keep writing its own positions against the new one.
    if (revealTick_ != 0) {
        scroll_.remove_tick_callback(revealTick_);
        revealTick_ = 0;
    }
    if (!animate) {
        adj->set_value(target);
        return;
    }
    // 180 ms, easing out (cubic).
    const double from = offset;
    const gint64 began = g_get_monotonic_time();
    revealTick_ = scroll_.add_tick_callback(
        [this, from, target, began](const Glib::RefPtr<Gdk::FrameClock>&) {
            // Halfway, at 90 ms, t is 0.5 and eased is 0.875, so a scroll from 0 to 80 already
            // stands at 70.
            const double t = std::min(1.0, (g_get_monotonic_time() - began) / 180000.0);
            const double eased = 1 - std::pow(1 - t, 3);
            scroll_.get_hadjustment()->set_value(from + (target - from) * eased);
            if (t >= 1) {
                revealTick_ = 0;
                return false;
            }
            return true;
        });
}

// Turns the wheel into sideways movement. Returning true consumes the event; false lets others
// have it.
bool EditorTabStrip::onScroll(GdkEventScroll* event) {
    auto adj = scroll_.get_hadjustment();
    const double largest = adj->get_upper() - adj->get_page_size();
    if (largest <= 0)
        return false;  // the strip fits: the wheel is left to others
    double delta = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        // A sideways movement wins over a vertical one in the same event. Smooth deltas count in
        // wheel steps, so 0.5 becomes 20 px, in keeping with the 40 px of a full step below.
        delta = event->delta_x != 0 ? event->delta_x : event->delta_y;
        delta *= 40;
    } else if (event->direction == GDK_SCROLL_DOWN || event->direction == GDK_SCROLL_RIGHT) {
        delta = 40;
    } else {
        delta = -40;
    }
    if (delta == 0)
        return false;
    // At either end the position stays where it is, but the event is still consumed while the
    // strip is longer than its view.
    adj->set_value(std::clamp(adj->get_value() + delta, 0.0, largest));
    return true;
}

// Paints over the tabs in the order fades, outline, mark, so the mark stays on top and is not
// dimmed by a fade.
bool EditorTabStrip::drawMark(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = markLayer_.get_allocated_width();
    const double height = markLayer_.get_allocated_height();
    auto adj = scroll_.get_hadjustment();
    const double offset = adj->get_value();
    const double largest = adj->get_upper() - adj->get_page_size();
    Gdk::RGBA background;
    if (!get_style_context()->lookup_color("theme_bg_color", background))
        background.set_rgba(1, 1, 1, 1);
    // Edge fades where more tabs lie beyond the visible part.
    const double band = std::min(kFadeWidth, width / 2);
    // Runs from the solid background at the outer edge to transparent further in; leftEdge decides
    // which end of the gradient is the outer one.
    const auto fade = [&](double x0, double x1, bool leftEdge) {
        auto gradient = Cairo::LinearGradient::create(x0, 0, x1, 0);
        gradient->add_color_stop_rgba(leftEdge ? 0 : 1, background.get_red(),
                                      background.get_green(), background.get_blue(), 1);
        gradient->add_color_stop_rgba(leftEdge ? 1 : 0, background.get_red(),
                                      background.get_green(), background.get_blue(), 0);
        cr->set_source(gradient);
        cr->rectangle(x0, 0, x1 - x0, height);
        cr->fill();
    };
    // The half pixel of slack here and below keeps a rounding remainder from showing a fade: with
    // a largest offset of 300, an offset of 299.7 counts as the end.
    if (offset > 0.5)
        fade(0, band, true);
    if (offset < largest - 0.5)
        fade(width - band, width, false);
    drawOutline(cr, width, height);
    if (mark_) {
        // insertionMarkX works in row coordinates, so the scroll offset is taken off to get a
        // place on the layer.
        const double x =
            insertionMarkX(*mark_, tabWidth_, static_cast<int>(pane_.tabs.size())) - offset;
        Gdk::RGBA accent;
        if (!get_style_context()->lookup_color("theme_selected_bg_color", accent))
            accent.set_rgba(0.2, 0.4, 0.9, 1);
        cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), 1);
        const double h = tabHeight() - 6;
        cr->rectangle(x, (height - h) / 2, 2, h);
        cr->fill();
    }
    return true;
}

void EditorTabStrip::setNoteDragInProgress(bool dragging) {
    if (dragging == noteDragging_)
        return;
    noteDragging_ = dragging;
    fadeOutline();
}

// Called for each motion event of a drag, so the check for a change matters: without it the fade
// would start over with every movement.
void EditorTabStrip::setNoteHover(bool hover) {
    if (hover == noteHover_)
        return;
    noteHover_ = hover;
    fadeOutline();
}

double EditorTabStrip::outlineTarget() const {
    return noteDropOutlineOpacity(noteDragging_, noteHover_);
}

void EditorTabStrip::fadeOutline() {
    const double target = outlineTarget();
    if (outlineTick_ != 0) {
        markLayer_.remove_tick_callback(outlineTick_);
        outlineTick_ = 0;
    }
    if (design::ThemeRuntime::reducedMotion() || !markLayer_.get_mapped()) {
        outlineOpacity_ = target;
        markLayer_.queue_draw();
        return;
    }
    // 140 ms, easing out (cubic).
    const double from = outlineOpacity_;
    const gint64 began = g_get_monotonic_time();
    outlineTick_ = markLayer_.add_tick_callback(
        [this, from, target, began](const Glib::RefPtr<Gdk::FrameClock>&) {
            const double t = std::min(1.0, (g_get_monotonic_time() - began) / 140000.0);
            outlineOpacity_ = from + (target - from) * (1 - std::pow(1 - t, 3));
            markLayer_.queue_draw();
            if (t < 1)
                return true;
            // Cleared as the callback ends, so the next fade does not remove an id that is already
            // gone.
            outlineTick_ = 0;
            return false;
        });
}

void EditorTabStrip::drawOutline(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                 double height) {
    if (outlineOpacity_ <= 0.001)
        return;
    // As wide as the tab area, the tab height + 8 tall, centred; radius 14, 1.4 wide.
    Gdk::RGBA accent;
    if (!get_style_context()->lookup_color("theme_selected_bg_color", accent))
        accent.set_rgba(0.2, 0.4, 0.9, 1);
    // Kept inside the layer with room for the stroke: in a layer 48 high, a tab height of 40 would
    // ask for 48 and gets 46.6.
    const double h = std::min<double>(height - 1.4, tabHeight() + 8);
    const double y = (height - h) / 2;
    // Half the line width. A stroke straddles its path, so the inset keeps the outer half from
    // being cut off at the layer's edge.
    const double x0 = 0.7;
    const double w = width - 1.4;
    const double r = std::min(14.0, h / 2);
    cr->begin_new_sub_path();
    cr->arc(x0 + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x0 + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x0 + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x0 + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    const double a = outlineOpacity_;
    cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), 0.06 * a);
    // Keeps the path, which the stroke below uses again.
    cr->fill_preserve();
    cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), 0.9 * a);
    cr->set_line_width(1.4);
    cr->stroke();
}

// Makes the menu afresh so that it lists what is closed at this moment. The strip owns it, and the
// returned reference holds until the next call, which destroys the old menu.
Gtk::Menu& EditorTabStrip::buildMenu() {
    menu_ = std::make_unique<Gtk::Menu>();
    menu_->set_name("editor-tab-options-menu");
    menu_->set_size_request(260, -1);
    const auto closed =
        callbacks_.recentlyClosed ? callbacks_.recentlyClosed() : std::vector<std::int64_t>{};
    menu_->append(*menuItem("New tab", shortcutLabel({"t", true}), true, [this] {
        if (callbacks_.newTab)
            callbacks_.newTab();
    }));
    menu_->append(*menuItem("Reopen closed tab", shortcutLabel({"t", true, false, true}),
                            !closed.empty(), [this] {
                                if (callbacks_.reopenClosedTab)
                                    callbacks_.reopenClosedTab();
                            }));
    menu_->append(*menuItem("Close tab", shortcutLabel({"w", true}), true, [this] {
        if (callbacks_.closeActiveTab)
            callbacks_.closeActiveTab();
    }));
    const auto entries = recentlyClosedEntries(closed, callbacks_.labelOf);
    // The separator and the header depend on the entries that will be listed, while "Reopen closed
    // tab" above depends on the raw list of closed notes.
    if (!entries.empty()) {
        menu_->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
        auto* header = menuItem("Recently closed", "", false, [] {});
        header->set_name("recently-closed-header");
        menu_->append(*header);
        for (const auto& entry : entries) {
            // The id is copied into the action because the entries are local and gone before a
            // choice is made.
            auto* item = menuItem(entry.title, "", true, [this, id = entry.thoughtId] {
                if (callbacks_.reopenClosedNote)
                    callbacks_.reopenClosedNote(id);
            });
            item->set_name("recently-closed-entry");
            menu_->append(*item);
        }
    }
    menu_->show_all();
    return *menu_;
}

}  // namespace kestrova::home
