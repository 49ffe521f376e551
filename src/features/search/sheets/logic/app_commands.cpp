/*
 * Builds the app's command list in a fixed order from what the caller's ports supply. An entry
 * made here is added only if the port or route it needs is there. Some entries also carry an
 * isEnabled check, which is asked later against the window size or the state of that moment, so
 * the list need not be rebuilt when those change. The closures copy what they need and keep no
 * reference to the AppCommandPorts object.
 */
#include "features/search/sheets/logic/app_commands.h"

#include <algorithm>

namespace kestrova::search {
namespace {

// A coroutine with nothing to wait for: a command whose work is one plain call returns it to
// satisfy the Task<void> that `run` expects.
Task<void> nothing() {
    co_return;
}

}  // namespace

// The views point at string literals, so a caller may keep them as long as it likes.
std::string_view categoryLabel(AppCommandCategory category) {
    switch (category) {
        case AppCommandCategory::navigation:
            return "Go to";
        case AppCommandCategory::thought:
            return "Thought";
        case AppCommandCategory::ai:
            return "AI";
        case AppCommandCategory::view:
            return "View";
        case AppCommandCategory::app:
            return "App";
    }
    return "";
}

// The modifiers come out in this fixed order, and the key is appended as it stands: ctrl and shift
// with "T" give "Ctrl+Shift+T", and no modifier gives just "T".
std::string shortcutLabel(const KeyCombination& shortcut) {
    std::string out;
    const auto add = [&out](bool on, std::string_view name) {
        if (on) {
            out += std::string(name) + "+";
        }
    };
    add(shortcut.ctrl, "Ctrl");
    add(shortcut.alt, "Alt");
    add(shortcut.shift, "Shift");
    add(shortcut.meta, "Win");
    return out + shortcut.key;
}

// From 1100 wide the height does not matter. Between 700 and 1100 the shorter side must reach 600
// as well: 800 by 600 is wide, 800 by 599 is not, and 690 by 900 fails on its width.
bool isWideLayout(double width, double height) {
    return width >= 1100 || (width >= 700 && std::min(width, height) >= 600);
}

// Mind the argument order, which differs from the field order below: icon and id are both strings,
// as are route and title, so a swapped pair still compiles.
AppCommand AppCommand::route(std::string icon, std::string id, std::vector<std::string> keywords,
                             std::string route, std::string title, AppCommandCategory category) {
    return AppCommand{
        .id = std::move(id),
        .title = std::move(title),
        .category = category,
        .icon = std::move(icon),
        .keywords = std::move(keywords),
        .run = [route = std::move(route)](AppCommandContext context) -> Task<void> {
            // This lambda is a plain function, not a coroutine, so the route is pushed during the
            // call to `run` itself. Without a pushRoute in the context the command does nothing
            // and still returns a task.
            if (context.pushRoute) {
                context.pushRoute(route, {});
            }
            return nothing();
        },
    };
}

std::vector<AppCommand> buildAppCommands(const AppCommandPorts& ports) {
    std::vector<AppCommand> out;
    // With no routeAvailable function every route counts as missing, which drops the route
    // commands and the ones that open home with a flag.
    const auto has = [&ports](std::string_view route) {
        return ports.routeAvailable && ports.routeAvailable(route);
    };
    const auto routeCommand =
        [&](std::string icon, std::string id, std::vector<std::string> keywords, std::string route,
            std::string title, AppCommandCategory category = AppCommandCategory::navigation) {
            if (has(route)) {
                out.push_back(AppCommand::route(std::move(icon), std::move(id), std::move(keywords),
                                                std::move(route), std::move(title), category));
            }
        };
    routeCommand("view-list-symbolic", "go.home", {"home", "thoughts", "stream", "river"}, "home",
                 "Go to Notes");
    // Calendar and tasks need two things: their flag in advancedViews and an available route.
    // Without advancedViews both stay out.
    if (ports.advancedViews && ports.advancedViews->showCalendar) {
        routeCommand("x-office-calendar-symbolic", "go.calendar", {"schedule", "agenda", "week"},
                     "calendar", "Go to Calendar");
    }
    if (ports.advancedViews && ports.advancedViews->showTasks) {
        routeCommand("object-select-symbolic", "go.todos", {"todo", "tasks", "checklist"}, "todos",
                     "Go to Tasks");
    }
    routeCommand("package-x-generic-symbolic", "go.archive", {"archived", "old"}, "archive",
                 "Go to Archive");
    routeCommand("starred-symbolic", "go.graph", {"constellation", "graph", "map", "links"},
                 "graph", "Go to Star map");
    routeCommand("emblem-system-symbolic", "go.settings", {"preferences", "options"}, "settings",
                 "Go to Settings");
    routeCommand("document-edit-symbolic", "go.editor-settings", {"writing", "typography"},
                 "editor-settings", "Go to Editor settings");
    routeCommand("drive-harddisk-symbolic", "go.data-management",
                 {"export", "import", "backup", "storage"}, "data-management",
                 "Go to Data management");
    routeCommand("view-conceal-symbolic", "go.sensitive-settings", {"private", "pin", "lock"},
                 "sensitive-settings", "Go to Sensitive notes");
    routeCommand("folder-symbolic", "go.file-browser", {"attachments", "media", "images"},
                 "file-browser", "Go to Files");
    // Both open the home screen with a fresh token, so running one twice opens it twice.
    const auto homeWith = [&ports](std::string flag) {
        // The clock is copied here but read when the command runs, which is what makes each token
        // fresh. With "compose" and a clock at 5000 the parameters are compose=1 and
        // openToken=5000; without a clock the token is 0.
        return [flag = std::move(flag), now = ports.nowMicros](AppCommandContext context) {
            if (context.pushRoute) {
                context.pushRoute("home",
                                  {{flag, "1"}, {"openToken", std::to_string(now ? now() : 0)}});
            }
            return nothing();
        };
    };
    // Composing through the home route is the fallback: with a newNote port set, this entry is
    // left out.
    if (has("home") && !ports.screens.newNote) {
        out.push_back({.id = "thought.new",
                       .title = "New note",
                       .category = AppCommandCategory::thought,
                       .icon = "list-add-symbolic",
                       .keywords = {"create", "capture", "write", "compose", "thought"},
                       .run = homeWith("compose")});
    }
    // The place of this call matters for the order: whatever it appends follows the entries above
    // and precedes the AI ones.
    addScreenCommands(out, ports.screens);
    if (has("home")) {
        out.push_back({.id = "ai.chat",
                       .title = "Open AI chat",
                       .category = AppCommandCategory::ai,
                       .icon = "starred-symbolic",
                       .keywords = {"assistant", "ask", "chat"},
                       .run = homeWith("openAi")});
    }
    if (ports.setupLocalAi) {
        out.push_back({.id = "ai.setup-local",
                       .title = "Set up local AI",
                       .category = AppCommandCategory::ai,
                       .icon = "folder-download-symbolic",
                       .keywords = {"on-device", "offline", "model", "download", "llama"},
                       .run = ports.setupLocalAi});
    }
    if (ports.skillsAndMemory) {
        out.push_back({.id = "ai.skills-memory",
                       .title = "Skills and memory",
                       .category = AppCommandCategory::ai,
                       .icon = "user-bookmarks-symbolic",
                       .keywords = {"assistant", "remember", "forget", "skills", "memory"},
                       .run = ports.skillsAndMemory});
    }
    if (ports.workspace) {
        // Copied so that the closures below own their port functions and do not depend on the
        // lifetime of `ports`.
        const EditorWorkspacePort w = *ports.workspace;
        const auto wide = [](const AppCommandContext& c) {
            return isWideLayout(c.windowWidth, c.windowHeight);
        };
        out.push_back({.id = "view.close-tab",
                       .title = "Close tab",
                       .category = AppCommandCategory::view,
                       .icon = "window-close-symbolic",
                       .keywords = {"note", "editor", "view"},
                       .shortcut = KeyCombination{"W", true},
                       .isEnabled = [w, wide](const AppCommandContext& c) -> std::optional<bool> {
                           // The order of the tests matters: calling an empty std::function
                           // throws, so hasPane is checked before it is called. In an 800 by 500
                           // window the command is disabled before the pane is even asked about.
                           return wide(c) && w.hasPane && w.hasPane();
                       },
                       .run = [w](AppCommandContext) { return w.closeActiveTab(); }});
        out.push_back({.id = "view.new-tab",
                       .title = "New tab",
                       .category = AppCommandCategory::view,
                       .icon = "tab-new-symbolic",
                       .keywords = {"note", "blank", "write", "create", "editor"},
                       .shortcut = KeyCombination{"T", true},
                       .isEnabled = [wide](const AppCommandContext& c) -> std::optional<bool> {
                           return wide(c);
                       },
                       .run = [w](AppCommandContext) { return w.openBlankNote(); }});
        out.push_back({.id = "view.reopen-closed-tab",
                       .title = "Reopen closed tab",
                       .category = AppCommandCategory::view,
                       .icon = "document-open-recent-symbolic",
                       .keywords = {"note", "undo", "restore", "closed", "editor"},
                       .shortcut = KeyCombination{"T", true, false, true},
                       .isEnabled = [w, wide](const AppCommandContext& c) -> std::optional<bool> {
                           // Asked anew each time, so the command becomes available once a tab has
                           // been closed, without a new list.
                           return wide(c) && w.hasRecentlyClosed && w.hasRecentlyClosed();
                       },
                       .run = [w](AppCommandContext) { return w.reopenClosedTab(); }});
    }
    // All three functions are required, so showing is not offered without a way to hide again.
    // Both entries are then in the list, and their opposite isEnabled answers leave one of them
    // enabled at a time. This check also covers the unchecked calls to shown() below.
    if (ports.sensitiveShown && ports.showSensitive && ports.hideSensitive) {
        const auto shown = ports.sensitiveShown;
        out.push_back({.id = "view.show-sensitive",
                       .title = "Show sensitive notes…",
                       .category = AppCommandCategory::view,
                       .icon = "view-reveal-symbolic",
                       .keywords = {"hidden", "private", "show", "pin"},
                       .isEnabled = [shown](const AppCommandContext&) -> std::optional<bool> {
                           return !shown();
                       },
                       .run = ports.showSensitive});
        out.push_back({.id = "view.hide-sensitive",
                       .title = "Hide sensitive notes",
                       .category = AppCommandCategory::view,
                       .icon = "view-conceal-symbolic",
                       .keywords = {"hidden", "private", "hide"},
                       .isEnabled = [shown](const AppCommandContext&) -> std::optional<bool> {
                           return shown();
                       },
                       .run =
                           [hide = ports.hideSensitive](AppCommandContext) {
                               // Called for its effect alone, so the lambda supplies the task;
                               // showSensitive above serves as `run` directly.
                               hide();
                               return nothing();
                           }});
    }
    if (ports.syncNow) {
        out.push_back({.id = "app.sync-now",
                       .title = "Sync now",
                       .category = AppCommandCategory::app,
                       .icon = "emblem-synchronizing-symbolic",
                       .keywords = {"cloud", "upload", "download", "refresh"},
                       .run = ports.syncNow});
    }
    // The category is given because routeCommand would otherwise file this under navigation.
    routeCommand("mail-send-symbolic", "app.feedback",
                 {"bug", "problem", "report", "idea", "suggestion", "support", "contact", "email"},
                 "feedback", "Send feedback", AppCommandCategory::app);
    return out;
}

}  // namespace kestrova::search
