#include "app/frame/ui/app_frame.h"

#include <algorithm>

#include "app/frame/ui/copy_feedback.h"
#include "design/widgets/copy_feedback_port.h"

namespace kestrova::app {

AppFrame::AppFrame() {
    // Views of every feature show their "Copied" chip through the design layer's port.
    design::setCopyFeedbackPresenter(
        [](Gtk::Widget& source, const std::string& message) { showCopyFeedback(source, message); });
    add(overlay_);
    overlay_.show();
    signal_get_child_position().connect(sigc::mem_fun(*this, &AppFrame::onChildPosition), false);
}

AppFrame::~AppFrame() {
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
        set_overlay_pass_through(*view, which != FrameLayer::privacyCover);
        // A layer that shows and hides itself (the privacy cover) keeps its own visibility: a
        // shown, unpainted cover would still be mapped over the page and take every click.
        if (!view->get_no_show_all()) {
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
    // Every other layer fills the window.
    allocation = Gdk::Rectangle(0, 0, get_allocated_width(), get_allocated_height());
    return true;
}

}  // namespace kestrova::app
