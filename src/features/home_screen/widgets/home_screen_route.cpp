// The home route's target: the note a notification, a link or the file browser opens, the AI chat
// and the new note the palette asks for. Applied after the screen's first frame, when its layout
// (desktop or phone) is known.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "design/widgets/type_ahead.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::home {

void HomeScreen::applyRouteTarget(HomeRouteTarget target) {
    if (!target.thoughtId && !target.openAi && !target.compose) {
        return;
    }
    routeTarget_ = std::move(target);
    if (routeTargetDraw_.connected()) {
        return;
    }
    routeTargetDraw_ = signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            routeTargetDraw_.disconnect();
            // Out of the draw: opening a note changes the widgets being drawn.
            Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.lock() || !routeTarget_) {
                    return;
                }
                const HomeRouteTarget target = *std::exchange(routeTarget_, std::nullopt);
                runRouteTarget(target);
            });
            return false;
        },
        false);
    queue_draw();
}

void HomeScreen::takeKeyboardFromReplacedHome(Gtk::Window& window) {
    if (!routeTarget_ || !routeTarget_->thoughtId || routeTarget_->takeKeyboard) {
        return;
    }
    replacedHomeFocus_.disconnect();
    replacedHomeFocus_ = window.signal_set_focus().connect([this](Gtk::Widget* focus) {
        if (!routeTarget_) {
            replacedHomeFocus_.disconnect();
            return;
        }
        for (Gtk::Widget* w = focus; w != nullptr; w = w->get_parent()) {
            auto* home = dynamic_cast<HomeScreen*>(w);
            if (home == nullptr) {
                continue;
            }
            if (home != this && focus->is_ancestor(home->workspace())) {
                // The keys typed after the click wait for the target's text, not for a view
                // about to go.
                routeTarget_->takeKeyboard = true;
                design::TypeAhead::holdFor(*focus);
                replacedHomeFocus_.disconnect();
            }
            return;
        }
    });
}

void HomeScreen::runRouteTarget(const HomeRouteTarget& target) {
    replacedHomeFocus_.disconnect();
    if (target.thoughtId) {
        const std::int64_t id = *target.thoughtId;
        if (target.revealInList) {
            if (selectedRiver() != target.folderId) {
                // The list shows the folder's notes after its next refresh; the scroll waits.
                revealPending_ = id;
                container_.notifier(notes::selectedRiverIdProvider)->select(target.folderId);
            }
            if (desktop_ && columns_.flags.listHidden) {
                const bool roomForAll = columnsShown_.roomForAll;
                updatePaneFlags(
                    [roomForAll](DesktopColumnState& s) { return showThoughtList(s, roomForAll); });
            }
        }
        openThought(id, target.takeKeyboard);
    }
    if (target.compose) {
        // The desktop starts the note in an editor tab; the phone writes in the composer.
        if (desktop_) {
            newNote();
        } else {
            focusComposer();
        }
    }
    if (target.openAi && desktop_ && aiEnabled() && !columns_.flags.chatOpen) {
        toggleChat();
    } else if (target.openAi && !desktop_) {
        setPhoneAiOpen(true);  // the phone's chat is its drawer
    }
}

}  // namespace kestrova::home
