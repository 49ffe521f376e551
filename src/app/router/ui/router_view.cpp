#include "app/router/ui/router_view.h"

#include <cairomm/surface.h>
#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/router/ui/root_navigator.h"
#include "core/platform/error_hooks.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/page_back.h"

namespace kestrova {

struct RouterView::Page {
    std::uint64_t key = 0;
    PageTransition timing;
    std::unique_ptr<Gtk::Widget> screen;
    // Opaque pages paint the window background behind their screen, so nothing under them
    // shows through while they fade.
    std::unique_ptr<Gtk::EventBox> frame;
    std::unique_ptr<Gtk::DrawingArea> barrier;  // under non-opaque pages
    double barrierAlpha = 0;
    double slide = 0;      // horizontal offset as a fraction of the view's width
    bool leaving = false;  // popped, fading out
    // Pages replaced by this one: they stay under it until it has faded in.
    std::vector<std::uint64_t> replaces;
    // A page growing out of its launcher: the drawn layer that shows it while it opens and
    // closes, the launcher's box in the view and the animation value.
    std::unique_ptr<Gtk::DrawingArea> expand;
    LaunchRect origin;
    double expandT = 1;

    Gtk::Widget& layer() { return frame ? static_cast<Gtk::Widget&>(*frame) : *screen; }
};

struct RouterView::Animation {
    AnimationDirection direction = AnimationDirection::forward;
    std::chrono::milliseconds duration{0};
    gint64 startMicros = -1;  // set on the first frame
};

namespace {

bool animationsEnabled() {
    const auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

RouterView::RouterView(AppRouter& router, ScreenRegistry& screens)
    : router_(router), screens_(screens) {
    set_name("RouterView");
    add(base_);
    listener_ =
        router_.addListener([this](const NavigationChange& change) { onNavigation(change); });
    handling_ = true;
    const std::vector<RouteEntry> initial = router_.stack();
    for (const RouteEntry& entry : initial) {
        addPage(entry, false);
    }
    drain();
    if (hasAppRouter() && &appRouter() == &router_) {
        rootNavigatorKey().attach(this);
    }
    show_all_children();
    updateVisibility();
    signal_hierarchy_changed().connect(sigc::mem_fun(*this, &RouterView::onHierarchyChanged));
}

RouterView::~RouterView() {
    windowKey_.disconnect();
    windowBackButton_.reset();
    rootNavigatorKey().detach(this);
    listener_.reset();
    if (tickId_) {
        remove_tick_callback(*tickId_);
    }
    for (auto& [key, page] : pages_) {
        if (page->barrier) {
            Gtk::Container::remove(*page->barrier);
        }
        if (page->expand) {
            Gtk::Container::remove(*page->expand);
        }
        Gtk::Container::remove(page->layer());
    }
}

Gtk::Widget* RouterView::pageWidget(std::uint64_t pageKey) const {
    const auto it = pages_.find(pageKey);
    return it == pages_.end() || it->second->leaving ? nullptr : it->second->screen.get();
}

bool RouterView::isAnimating() const {
    return !animations_.empty();
}

bool RouterView::closeTopOverlay() {
    if (order_.size() < 2) {
        return false;
    }
    const auto it = pages_.find(order_.back());
    if (it == pages_.end() || it->second->leaving || it->second->timing.opaque ||
        router_.top().pageKey != it->first) {
        return false;
    }
    // A drawer closes whole, unless its inner page holds work it asks about first (a typed
    // feedback report).
    if (auto* inner = dynamic_cast<design::StepsBackWithin*>(it->second->screen.get());
        inner != nullptr && inner->asksBeforeClosing()) {
        return true;
    }
    router_.pop();
    return true;
}

bool RouterView::goBack() {
    if (closeTopOverlay()) {
        return true;
    }
    if (order_.empty()) {
        return false;
    }
    const auto it = pages_.find(order_.back());
    const RouteEntry& top = router_.top();
    if (it == pages_.end() || it->second->leaving || top.pageKey != it->first ||
        top.route.screen == ScreenKind::home) {
        return false;
    }
    if (auto* inner = dynamic_cast<design::StepsBackWithin*>(it->second->screen.get());
        inner != nullptr && inner->stepBack()) {
        return true;
    }
    if (auto* own = dynamic_cast<design::LeavesOnItsOwn*>(it->second->screen.get())) {
        own->leavePage();  // it asks before it drops work, as its close button does
        return true;
    }
    if (router_.canPop()) {
        router_.pop();
    } else {
        // Opened in place of everything (a palette command, a link): back is the notes.
        router_.go("/");
    }
    return true;
}

void RouterView::onHierarchyChanged(Gtk::Widget*) {
    windowKey_.disconnect();
    windowBackButton_.reset();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        return;
    }
    // After the window's own handling: the focused widget and its parents (an editor's pop-up,
    // an entry, a page that steps back inside itself) have had the key first.
    windowKey_ =
        window->signal_key_press_event().connect(sigc::mem_fun(*this, &RouterView::onWindowKey));
    // The mouse's back button wherever the pointer is (an editor's text included): no page
    // has a use of its own for it.
    window->add_events(Gdk::BUTTON_PRESS_MASK);
    windowBackButton_ = Gtk::GestureMultiPress::create(*window);
    windowBackButton_->set_button(8);
    windowBackButton_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    windowBackButton_->signal_pressed().connect(
        [this](int, double, double) { onWindowBackButton(); });
}

bool RouterView::onWindowKey(GdkEventKey* event) {
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool back = (event->keyval == GDK_KEY_Escape && mods == 0) ||
                      ((event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left) &&
                       mods == GDK_MOD1_MASK) ||
                      (event->keyval == GDK_KEY_Back && mods == 0);
    if (!back) {
        return false;
    }
    return guardCallback("router back key", [this] { return goBack(); })();
}

void RouterView::onWindowBackButton() {
    // Claimed only when it went back: on the root page the press goes on as before.
    if (guardCallback("router back button", [this] { return goBack(); })()) {
        windowBackButton_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    }
}

double RouterView::shortestSide() const {
    int w = get_allocated_width();
    int h = get_allocated_height();
    if (w <= 1 || h <= 1) {
        if (const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel())) {
            window->get_size(w, h);
        }
    }
    return std::min(w, h);
}

void RouterView::onNavigation(const NavigationChange& change) {
    // A screen may navigate while it is being built: that change waits until this one is done,
    // so the layers keep the stack's order.
    queued_.push_back(change);
    if (!handling_) {
        drain();
    }
}

void RouterView::drain() {
    handling_ = true;
    while (!queued_.empty()) {
        const NavigationChange next = queued_.front();
        queued_.pop_front();
        apply(next);
    }
    handling_ = false;
    updateVisibility();
}

void RouterView::apply(const NavigationChange& change) {
    const bool animate = animationsEnabled();
    // Pages are looked up by key: one already gone from the stack again is not shown.
    const RouteEntry* entry =
        change.kind == NavigationKind::pop ? nullptr : findEntry(change.pageKey);
    switch (change.kind) {
        case NavigationKind::push:
            if (entry != nullptr) {
                addPage(*entry, animate);
            }
            break;
        case NavigationKind::replaceAll: {
            if (entry == nullptr) {
                break;
            }
            std::vector<std::uint64_t> old = order_;
            addPage(*entry, animate);
            pages_.at(change.pageKey)->replaces = old;
            if (!animations_.contains(change.pageKey)) {
                clearAllBut(change.pageKey);
            }
            break;
        }
        case NavigationKind::pop:
            removePage(change.pageKey, animate);
            break;
    }
}

const RouteEntry* RouterView::findEntry(std::uint64_t pageKey) const {
    for (const RouteEntry& entry : router_.stack()) {
        if (entry.pageKey == pageKey) {
            return &entry;
        }
    }
    return nullptr;
}

void RouterView::addPage(RouteEntry entry, bool animate) {
    // A copy: the router's stack may change while the screen is built.
    const RoutePresentation shown = presentationFor(entry.route, shortestSide());
    auto page = std::make_unique<Page>();
    page->key = entry.pageKey;
    page->timing = transitionFor(shown.page);
    page->screen = screens_.build({router_, entry, shown.screen});
    if (!page->timing.opaque) {
        page->barrier = std::make_unique<Gtk::DrawingArea>();
        page->barrier->add_events(Gdk::BUTTON_PRESS_MASK);
        Page* raw = page.get();
        page->barrier->signal_draw().connect([raw](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgba(0, 0, 0, raw->barrierAlpha);
            cr->paint();
            return true;
        });
        if (page->timing.barrierDismissible) {
            const std::uint64_t key = entry.pageKey;
            page->barrier->signal_button_press_event().connect([this, key](GdkEventButton*) {
                if (router_.top().pageKey == key) {
                    // Deferred: the barrier must not be torn down inside its own handler.
                    Glib::signal_idle().connect_once([this, key] {
                        if (router_.top().pageKey != key) {
                            return;
                        }
                        // Alone (opened in place of everything), it closes to the notes.
                        if (router_.canPop()) {
                            router_.pop();
                        } else {
                            router_.go("/");
                        }
                    });
                }
                return true;
            });
        }
        add_overlay(*page->barrier);
        page->barrier->show();
    }
    if (page->timing.opaque) {
        page->frame = std::make_unique<Gtk::EventBox>();
        page->frame->get_style_context()->add_class("background");
        page->frame->add(*page->screen);
    }
    add_overlay(page->layer());
    page->screen->show();
    page->layer().show();
    if (shown.page == PageKind::starMapExpand && expandPainter_ && page->timing.opaque) {
        if (const auto* args = std::get_if<ConstellationArgs>(&entry.route.args);
            args != nullptr && args->launch) {
            const LaunchRect& r = args->launch->iconRect;
            addExpandLayer(*page, r);
        }
    }
    order_.push_back(entry.pageKey);
    Page& added = *page;
    pages_.emplace(entry.pageKey, std::move(page));
    if (animate) {
        startAnimation(entry.pageKey, AnimationDirection::forward);
    } else {
        applyProgress(added, 1.0, AnimationDirection::forward);
    }
}

void RouterView::removePage(std::uint64_t pageKey, bool animate) {
    const auto it = pages_.find(pageKey);
    if (it == pages_.end()) {
        return;
    }
    it->second->leaving = true;
    if (animate) {
        startAnimation(pageKey, AnimationDirection::reverse);
        return;
    }
    animations_.erase(pageKey);
    std::unique_ptr<Page> page = std::move(it->second);
    pages_.erase(it);
    std::erase(order_, pageKey);
    if (page->barrier) {
        Gtk::Container::remove(*page->barrier);
    }
    if (page->expand) {
        Gtk::Container::remove(*page->expand);
    }
    Gtk::Container::remove(page->layer());
    // A page often closes from a handler of its own widgets: free it once that has returned.
    auto doomed = std::make_shared<std::unique_ptr<Page>>(std::move(page));
    Glib::signal_idle().connect_once([doomed] { doomed->reset(); });
}

void RouterView::clearAllBut(std::uint64_t pageKey) {
    const std::vector<std::uint64_t> keys = order_;
    for (const std::uint64_t key : keys) {
        if (key != pageKey) {
            removePage(key, false);
        }
    }
}

void RouterView::startAnimation(std::uint64_t pageKey, AnimationDirection direction) {
    Page& page = *pages_.at(pageKey);
    Animation animation;
    animation.direction = direction;
    animation.duration =
        direction == AnimationDirection::forward ? page.timing.forward : page.timing.reverse;
    animations_[pageKey] = animation;
    applyProgress(page, direction == AnimationDirection::forward ? 0.0 : 1.0, direction);
    if (!tickId_) {
        tickId_ = add_tick_callback(sigc::mem_fun(*this, &RouterView::onTick));
    }
}

bool RouterView::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    return guardCallback("router transition", [&]() -> bool {
        const gint64 now = design::motionFrameUs(clock->get_frame_time());
        std::vector<std::pair<std::uint64_t, AnimationDirection>> finished;
        for (auto& [key, animation] : animations_) {
            if (animation.startMicros < 0) {
                animation.startMicros = now;
            }
            const double elapsed = static_cast<double>(now - animation.startMicros) / 1000.0;
            const double total = static_cast<double>(animation.duration.count());
            double t = total <= 0 ? 1.0 : std::min(1.0, elapsed / total);
            const bool done = t >= 1.0;
            if (animation.direction == AnimationDirection::reverse) {
                t = 1.0 - t;
            }
            applyProgress(*pages_.at(key), t, animation.direction);
            if (done) {
                finished.emplace_back(key, animation.direction);
            }
        }
        for (const auto& [key, direction] : finished) {
            animations_.erase(key);
            if (direction == AnimationDirection::reverse) {
                removePage(key, false);
            } else if (const auto it = pages_.find(key);
                       it != pages_.end() && !it->second->replaces.empty()) {
                const auto replaced = std::exchange(it->second->replaces, {});
                for (const std::uint64_t old : replaced) {
                    removePage(old, false);
                }
            }
        }
        updateVisibility();
        if (animations_.empty()) {
            tickId_.reset();
            return false;
        }
        return true;
    })();
}

void RouterView::addExpandLayer(Page& page, const LaunchRect& windowOrigin) {
    // The launcher's box was measured in the window; the page grows in this view.
    int ox = 0;
    int oy = 0;
    if (auto* top = get_toplevel(); top != nullptr && top != this && get_realized()) {
        translate_coordinates(*top, 0, 0, ox, oy);
    }
    page.origin = {windowOrigin.x - ox, windowOrigin.y - oy, windowOrigin.width,
                   windowOrigin.height};
    page.expand = std::make_unique<Gtk::DrawingArea>();
    page.expand->set_name("star-map-expand");
    Page* raw = &page;
    page.expand->signal_draw().connect(
        [this, raw](const Cairo::RefPtr<Cairo::Context>& cr) { return drawExpand(*raw, cr); });
    add_overlay(*page.expand);
    set_overlay_pass_through(*page.expand, true);
    page.expand->set_no_show_all(true);
}

bool RouterView::drawExpand(Page& page, const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Widget& screen = *page.screen;
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    if (w <= 1 || h <= 1 || screen.get_allocated_width() <= 1 || !screen.get_mapped()) {
        return true;
    }
    // The page as it stands, drawn into a picture at the window's scale.
    const int scale = get_scale_factor();
    auto picture = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(picture->cobj(), scale, scale);
    {
        auto pc = Cairo::Context::create(picture);
        gtk_widget_draw(screen.gobj(), pc->cobj());
    }
    picture->flush();
    expandPainter_(cr, picture, w, h, page.origin, page.expandT);
    return true;
}

void RouterView::applyProgress(Page& page, double progress, AnimationDirection direction) {
    if (page.expand) {
        const bool running = animations_.contains(page.key) && progress < 1.0;
        page.expandT = progress;
        // While it grows, the page itself stays hidden and the drawn layer shows its picture.
        page.layer().set_opacity(running ? 0.0 : 1.0);
        page.expand->set_visible(running);
        if (running) {
            page.expand->queue_draw();
        }
        return;
    }
    const double shown = pageOpacity(page.timing, progress, direction);
    page.layer().set_opacity(shown);
    if (page.timing.slideFromX != 0) {
        // The slide rides on the same curved value as the fade.
        page.slide = page.timing.slideFromX * (1.0 - shown);
        page.layer().queue_resize();
    }
    if (page.barrier) {
        page.barrierAlpha = barrierOpacity(page.timing, progress, direction);
        page.barrier->queue_draw();
    }
}

void RouterView::on_size_allocate(Gtk::Allocation& allocation) {
    allocated_ = true;
    design::LayerOverlay::on_size_allocate(allocation);
}

bool RouterView::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    if (!allocated_) {
        // Realized before its first allocation, which places every page's window again: the
        // page trees measured for this (the whole first screen, before its data is in) were
        // measured once more for the first frame.
        allocation = Gdk::Rectangle(0, 0, 1, 1);
        return true;
    }
    const bool placed = Gtk::Overlay::on_get_child_position(widget, allocation);
    for (const auto& [key, page] : pages_) {
        if (page->slide != 0 && &page->layer() == widget) {
            allocation.set_x(allocation.get_x() +
                             static_cast<int>(std::lround(page->slide * get_allocated_width())));
        }
    }
    return placed;
}

void RouterView::updateVisibility() {
    // Pages under the top-most settled opaque page cannot be seen: keep them, but unmapped.
    std::size_t firstShown = 0;
    for (std::size_t i = order_.size(); i-- > 0;) {
        const Page& page = *pages_.at(order_[i]);
        if (page.timing.opaque && !page.leaving && !animations_.contains(page.key)) {
            firstShown = i;
            break;
        }
    }
    for (std::size_t i = 0; i < order_.size(); ++i) {
        Page& page = *pages_.at(order_[i]);
        const bool shown = i >= firstShown;
        page.layer().set_child_visible(shown);
        if (page.barrier) {
            page.barrier->set_child_visible(shown);
        }
    }
}

}  // namespace kestrova
