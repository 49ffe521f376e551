#include "app/frame/ui/app_frame.h"

#include <gdkmm/seat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/frame/ui/copy_feedback.h"
#include "design/widgets/copy_feedback_port.h"

namespace kestrova::app {

AppFrame::AppFrame() {
    // Views of every feature show their "Copied" chip through the design layer's port.
    design::setCopyFeedbackPresenter(
        [](Gtk::Widget& source, const std::string& message, std::optional<Gdk::Rectangle> anchor) {
            std::optional<ChipRect> inWindow;
            int x = 0;
            int y = 0;
            auto* toplevel = source.get_toplevel();
            if (anchor && toplevel != nullptr &&
                source.translate_coordinates(*toplevel, anchor->get_x(), anchor->get_y(), x, y)) {
                inWindow = ChipRect{static_cast<double>(x), static_cast<double>(y),
                                    static_cast<double>(anchor->get_width()),
                                    static_cast<double>(anchor->get_height())};
            }
            showCopyFeedback(source, message, inWindow);
        });
    add(overlay_);
    overlay_.show();
    signal_get_child_position().connect(sigc::mem_fun(*this, &AppFrame::onChildPosition), false);
}

AppFrame::~AppFrame() {
    asideCheck_.disconnect();
    for (auto*& view : layers_) {
        if (view != nullptr && view->get_parent() == this) {
            Gtk::Container::remove(*view);
        }
        view = nullptr;
    }
    Gtk::Container::remove(overlay_);
}

void AppFrame::setPage(Gtk::Widget* page) {
    overlay_.setPage(page);
}

void AppFrame::setLayer(FrameLayer layer, Gtk::Widget* view) {
    auto& slot = layers_[static_cast<int>(layer)];
    if (slot == view) {
        return;
    }
    if (slot != nullptr && slot->get_parent() == this) {
        Gtk::Container::remove(*slot);
    }
    if (slot != nullptr && watched_.erase(slot) > 0) {
        slot->drag_dest_unset();
    }
    std::erase(aside_, slot);
    slot = view;
    restack();
}

void AppFrame::setPerformanceEnabled(bool enabled) {
    performanceEnabled_ = enabled;
    restack();
}

void AppFrame::restack() {
    // GtkOverlay stacks its overlays in the order they were added: re-add them bottom to top.
    for (int i = 0; i < kFrameLayerCount; ++i) {
        Gtk::Widget* view = layers_[i];
        if (view != nullptr && view->get_parent() == this) {
            Gtk::Container::remove(*view);
        }
    }
    for (int i = 0; i < kFrameLayerCount; ++i) {
        Gtk::Widget* view = layers_[i];
        const auto which = static_cast<FrameLayer>(i);
        if (view == nullptr || (which == FrameLayer::performance && !performanceEnabled_)) {
            continue;
        }
        add_overlay(*view);
        // The performance overlay is a button in its corner: it takes the clicks on itself. A
        // finder's dim takes every click while it shows (one closes the finder).
        const bool passThrough = which != FrameLayer::privacyCover &&
                                 which != FrameLayer::performance && which != FrameLayer::finders;
        set_overlay_pass_through(*view, passThrough);
        if (passThrough) {
            watchDrags(*view);
        }
        // A layer that shows and hides itself (the privacy cover) keeps its own visibility: a
        // shown, unpainted cover would still be mapped over the page and take every click.
        if (!view->get_no_show_all()) {
            view->show();
        }
    }
}

bool AppFrame::layersBackOnTop() {
    // The children in the order they are drawn: the page, then the overlays bottom to top.
    const std::vector<Gtk::Widget*> children = get_children();
    bool layerSeen = false;
    bool pageAbove = false;
    for (Gtk::Widget* child : children) {
        if (child == get_child()) {
            continue;
        }
        const bool isLayer = std::find(layers_.begin(), layers_.end(), child) != layers_.end();
        layerSeen = layerSeen || isLayer;
        pageAbove = pageAbove || (layerSeen && !isLayer);
    }
    if (!pageAbove) {
        return false;
    }
    for (Gtk::Widget* view : layers_) {
        if (view != nullptr && view->get_parent() == this) {
            reorder_overlay(*view, -1);
        }
    }
    return true;
}

void AppFrame::on_size_allocate(Gtk::Allocation& allocation) {
    // A page added over the frame (a view's own page on a small window, a recap card) comes
    // after the layers, and GtkOverlay stacks its children's windows in their order (a page and
    // a layer that have windows of their own are drawn in it too): the page covered the finders'
    // sheets opened over it, and the privacy cover. Every addition is allocated before it is
    // drawn, so the order is mended here; the full allocation shows each layer's window again in
    // the new order, which restacks their input too.
    if (layersBackOnTop()) {
        Gtk::Overlay::on_size_allocate(allocation);
        return;
    }
    LayerOverlay::on_size_allocate(allocation);
}

void AppFrame::watchDrags(Gtk::Widget& layer) {
    if (!watched_.insert(&layer).second) {
        return;
    }
    // A destination of no kind at all: it accepts nothing and only hears the drag arrive.
    layer.drag_dest_set({}, Gtk::DestDefaults(0), Gdk::DragAction(0));
    layer.signal_drag_motion().connect(sigc::mem_fun(*this, &AppFrame::onLayerDragMotion), false);
}

bool AppFrame::onLayerDragMotion(const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
    if (!aside_.empty()) {
        return false;
    }
    for (int i = 0; i < kFrameLayerCount; ++i) {
        Gtk::Widget* view = layers_[i];
        if (view != nullptr && watched_.contains(view) && view->get_visible()) {
            view->hide();
            aside_.push_back(view);
        }
    }
    buttonsUpChecks_ = 0;
    // The drop follows the release at once; the layers come back once it has surely been taken.
    asideCheck_ = Glib::signal_timeout().connect(
        [this] {
            buttonsUpChecks_ = pointerButtonsDown() ? 0 : buttonsUpChecks_ + 1;
            if (buttonsUpChecks_ < 3) {
                return true;
            }
            bringLayersBack();
            return false;
        },
        100);
    // Not a drop site: the page under the layer answers the next motion.
    return false;
}

bool AppFrame::pointerButtonsDown() {
    auto window = get_window();
    auto display = get_display();
    if (!window || !display || !display->get_default_seat()) {
        return false;
    }
    int x = 0;
    int y = 0;
    Gdk::ModifierType mask{};
    window->get_device_position(display->get_default_seat()->get_pointer(), x, y, mask);
    return (mask & (Gdk::BUTTON1_MASK | Gdk::BUTTON2_MASK | Gdk::BUTTON3_MASK | Gdk::BUTTON4_MASK |
                    Gdk::BUTTON5_MASK)) != Gdk::ModifierType(0);
}

void AppFrame::bringLayersBack() {
    asideCheck_.disconnect();
    for (Gtk::Widget* view : std::exchange(aside_, {})) {
        if (view->get_parent() == this) {
            view->show();
        }
    }
}

bool AppFrame::onChildPosition(Gtk::Widget* child, Gdk::Rectangle& allocation) {
    if (child != nullptr && child == layers_[static_cast<int>(FrameLayer::syncGlow)]) {
        const int width = get_allocated_width();
        allocation =
            Gdk::Rectangle(std::max(width - kSyncGlowWidth, 0), 0, kSyncGlowWidth, kSyncGlowHeight);
        return true;
    }
    if (child != nullptr && child == layers_[static_cast<int>(FrameLayer::performance)]) {
        // Its own size, in the bottom-right corner, so the page around it keeps its clicks.
        int minimum = 0;
        int width = 0;
        int minimumHeight = 0;
        int height = 0;
        child->get_preferred_width(minimum, width);
        child->get_preferred_height_for_width(width, minimumHeight, height);
        allocation = Gdk::Rectangle(std::max(get_allocated_width() - width, 0),
                                    std::max(get_allocated_height() - height, 0), width, height);
        return true;
    }
    // Every other layer fills the window.
    allocation = Gdk::Rectangle(0, 0, get_allocated_width(), get_allocated_height());
    return true;
}

}  // namespace kestrova::app
