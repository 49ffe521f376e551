/*
 * Connects the platform's drop events on one window to the router set with setDelegate. The first
 * registerFormats creates the drop target, whose callbacks forward to that router and report what
 * it throws. installWindowDropContext gives the process-wide router a lookup that yields this
 * context, or null without a clipboard.
 */
#include "app/router/ui/window_drop_context.h"

#include <stdexcept>

#include "core/platform/error_hooks.h"

namespace kestrova {

WindowDropContext::WindowDropContext(Gtk::Window& window,
                                     std::shared_ptr<platform::Clipboard> clipboard)
    : window_(window), clipboard_(std::move(clipboard)) {}

// The callbacks hold a plain `this` and read router_ at each event, so a router set or cleared
// later takes effect without a new target. With no router, an update answers `none` and the other
// events do nothing.
platform::DropDelegate WindowDropContext::makeDelegate() {
    // Errors of a target must not unwind into the toolkit's signal emission.
    platform::DropDelegate delegate;
    delegate.onOver = [this](const platform::DropEvent& event) {
        try {
            return router_ != nullptr ? router_->onUpdate(event) : platform::DropOperation::none;
        } catch (...) {
            reportUncaughtError(std::current_exception(), "external drop update");
            return platform::DropOperation::none;
        }
    };
    delegate.onDrop = [this](platform::DroppedContent content) {
        try {
            if (router_ != nullptr) {
                router_->onPerform(content);
            }
        } catch (...) {
            reportUncaughtError(std::current_exception(), "external drop");
        }
    };
    delegate.onLeave = [this] {
        try {
            if (router_ != nullptr) {
                router_->onLeave();
            }
        } catch (...) {
            reportUncaughtError(std::current_exception(), "external drop leave");
        }
    };
    delegate.onEnded = [this] {
        try {
            if (router_ != nullptr) {
                router_->onEnded();
            }
        } catch (...) {
            reportUncaughtError(std::current_exception(), "external drop end");
        }
    };
    return delegate;
}

void WindowDropContext::registerFormats(const std::vector<std::string>& formats) {
    // Later calls only swap the formats, so the window keeps its one target and delegate.
    if (target_) {
        target_->setFormats(formats);
        return;
    }
    target_ = clipboard_->createDropTarget(GTK_WIDGET(window_.gobj()), formats, makeDelegate());
    if (!target_) {
        throw std::runtime_error("the platform gave no drop target for the window");
    }
}

namespace {
// A coroutine of its own with a by-value parameter: the frame holds the context itself and doesn't
// depend on the captures of the lambda that calls it.
Task<std::shared_ptr<ExternalDropContext>> windowContext(
    std::shared_ptr<ExternalDropContext> context) {
    co_return context;
}
}  // namespace

void installWindowDropContext(Gtk::Window& window, std::shared_ptr<platform::Clipboard> clipboard) {
    std::shared_ptr<ExternalDropContext> context;
    if (clipboard) {
        context = std::make_shared<WindowDropContext>(window, std::move(clipboard));
    }
    // The lookup's capture shares ownership, which keeps the context alive after this function
    // returns.
    ExternalDropRouter::instance().setContextLookup([context] { return windowContext(context); });
}

}  // namespace kestrova
