/*
 * Turns the finder's commands into actions on the home screen, the shown note, the theme and the
 * editor workspace. Commands for the home screen go through onHome, which navigates there first;
 * questions about what is shown only inspect the top page. The callbacks look pages up when they
 * run, as pages come and go. They hold the router view and container by reference, so both must
 * outlive the ports.
 */
#include "app/ui/finder_screen_ports.h"

#include <glibmm/main.h>

#include "app/router/app_router.h"
#include "app/router/ui/router_view.h"
#include "design/widgets/theme_session.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::app {
namespace {

home::HomeScreen* topHome(RouterView& view) {
    // Null both when the top page has no widget yet and when it is some other screen.
    return dynamic_cast<home::HomeScreen*>(view.pageWidget(appRouter().top().pageKey));
}

// Brings the home screen to the top (closing the pages over it) and runs `action` on it, at once
// when it is built, else on the next turn once the router has made it.
void onHome(RouterView& view, std::function<void(home::HomeScreen&)> action) {
    if (appRouter().currentLocation() != "/") {
        appRouter().go("/");
    }
    if (auto* home = topHome(view)) {
        action(*home);
        return;
    }
    // Tried once only: if the home screen is still not there on that turn, the action is dropped
    // without notice. The view must still exist then.
    Glib::signal_idle().connect_once([&view, action = std::move(action)] {
        if (auto* home = topHome(view)) {
            action(*home);
        }
    });
}

template <typename W>
W* findShown(Gtk::Widget& root) {
    // Depth-first with an explicit stack. The child pushed last is searched first, so of several
    // matches the one in the last child's subtree wins.
    std::vector<Gtk::Widget*> pending{&root};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        // Skips the whole subtree, so a page in a hidden tab is not taken for the shown one. An
        // unmapped root gives null.
        if (!widget->get_mapped()) {
            continue;
        }
        if (auto* found = dynamic_cast<W*>(widget)) {
            return found;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (auto* child : container->get_children()) {
                pending.push_back(child);
            }
        }
    }
    return nullptr;
}

// The note the user looks at: the home's focused pane, or the note page on top.
thought_editor::view::ThoughtEditorPage* shownNotePage(RouterView& view) {
    Gtk::Widget* page = view.pageWidget(appRouter().top().pageKey);
    if (page == nullptr) {
        return nullptr;
    }
    if (auto* home = dynamic_cast<home::HomeScreen*>(page)) {
        // Narrows the search to this pane, so a note in another pane of a split view is not
        // picked.
        page = &home->editorPane();
    }
    auto* note = findShown<thought_editor::view::ThoughtEditorPage>(*page);
    // A note whose export button is hidden counts as no open note, for hasOpenNote and exportPdf
    // alike.
    return note != nullptr && note->exportButton().get_visible() ? note : nullptr;
}

}  // namespace

FinderScreenPorts makeFinderScreenPorts(ProviderContainer& container, RouterView& routerView,
                                        design::ThemeSession* theme) {
    RouterView& view = routerView;
    FinderScreenPorts ports;
    ports.openThought = [&view](std::int64_t id, bool newTab) {
        onHome(view, [id, newTab](home::HomeScreen& home) {
            if (newTab) {
                home.openThoughtInNewTab(id);
            } else {
                home.openThought(id, true);
            }
        });
    };
    ports.openRiver = [&container, &view](std::int64_t id) {
        // Selected before the navigation, so the home screen comes up with this river already
        // chosen. The empty action below only brings that screen to the top.
        container.notifier(notes::selectedRiverIdProvider)->select(id);
        onHome(view, [](home::HomeScreen&) {});
    };
    auto& screens = ports.screens;
    screens.newNote = [&view] { onHome(view, [](home::HomeScreen& home) { home.newNote(); }); };
    screens.newFolder = [&view] {
        onHome(view, [](home::HomeScreen& home) { home.promptNewFolder(std::nullopt); });
    };
    screens.quickCapture = [&view] {
        onHome(view, [](home::HomeScreen& home) { home.focusComposer(); });
    };
    screens.hasOpenNote = [&view] { return shownNotePage(view) != nullptr; };
    screens.exportPdf = [&view] {
        // Looked up afresh, since the page may have changed after hasOpenNote was asked; without a
        // note nothing happens.
        if (auto* note = shownNotePage(view)) {
            note->exportButton().tap();
        }
    };
    screens.thoughtListShown = [&view] {
        auto* home = topHome(view);
        // With no home screen on top the list counts as shown.
        return home == nullptr || home->thoughtListShown();
    };
    screens.toggleThoughtList = [&view] {
        onHome(view, [](home::HomeScreen& home) { home.toggleThoughtList(); });
    };
    // Without a theme session both theme ports stay unset, so a caller has to check them before
    // use.
    if (theme != nullptr) {
        screens.darkTheme = [theme] {
            return design::brightnessOf(theme->shownMode()) == design::Brightness::dark;
        };
        screens.toggleTheme = [theme] {
            // Only the brightness flips and the family stays: a dark mode becomes the light mode
            // of its own family, and a second toggle asks for the dark one again.
            const design::AppThemeMode shown = theme->shownMode();
            const design::Brightness other = design::brightnessOf(shown) == design::Brightness::dark
                                                 ? design::Brightness::light
                                                 : design::Brightness::dark;
            // A choice made here is the user's own: it no longer follows the system.
            theme->state().setFollowsSystem(false);
            theme->state().setTheme(design::themeModeForFamily(design::familyOf(shown), other));
        };
    }
    auto workspace = container.read(notes::editorWorkspaceProvider);
    // Without a workspace, ports.workspace keeps its default.
    if (workspace) {
        ports.workspace = search::EditorWorkspacePort{
            .hasPane = [workspace] { return !workspace->state().panes().empty(); },
            .hasRecentlyClosed = [workspace] { return !workspace->recentlyClosed().empty(); },
            .closeActiveTab = [workspace]() -> Task<void> {
                // Closing a tab finishes within the call; co_return only gives it the Task form
                // that the port shares with openBlankNote, which really awaits.
                workspace->closeActiveTab();
                co_return;
            },
            .openBlankNote = [workspace]() -> Task<void> {
                // The coroutine reads `workspace` from the closure, so this port must stay alive
                // until the task has run.
                auto opening = workspace->openBlankNote();
                co_await std::move(opening);
            },
            .reopenClosedTab = [workspace]() -> Task<void> {
                workspace->reopenClosedTab();
                co_return;
            },
        };
    }
    return ports;
}

}  // namespace kestrova::app
