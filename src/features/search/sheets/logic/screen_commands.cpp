// The commands of the screens themselves: what the home screen, the finders, the open note and
// the theme can do, each run through the port its screen gave.
#include "features/search/sheets/logic/app_commands.h"

namespace kestrova::search {
namespace {

// A coroutine that finishes without waiting, so that a plain synchronous action can hand back the
// Task a command's run must return.
Task<void> nothing() {
    co_return;
}

// The returned function owns its copy of the action, so it stays usable after the ports it was
// taken from are gone. The action runs as soon as the command is called, before a task exists, so
// an exception from it reaches the caller directly and not through the task. The context is
// ignored.
std::function<Task<void>(AppCommandContext)> running(std::function<void()> action) {
    return [action = std::move(action)](AppCommandContext) {
        action();
        return nothing();
    };
}

}  // namespace

// Appends to `out` without clearing it, and adds a command only when its port is set, so a screen
// that leaves a port empty simply has no such row. Titles and icons that depend on state are
// worked out during this call and stay fixed in the command; the enabled checks are run later,
// when they are asked for. To show a new title, the list has to be built again.
void addScreenCommands(std::vector<AppCommand>& out, const ScreenActionPorts& ports) {
    if (ports.newNote) {
        out.push_back({.id = "thought.new",
                       .title = "New note",
                       .category = AppCommandCategory::thought,
                       .icon = "document-new-symbolic",
                       .keywords = {"create", "write", "compose", "thought"},
                       .shortcut = KeyCombination{"N", true},
                       .run = running(ports.newNote)});
    }
    if (ports.quickCapture) {
        out.push_back({.id = "thought.quick-capture",
                       .title = "Quick capture",
                       .category = AppCommandCategory::thought,
                       .icon = "document-edit-symbolic",
                       .keywords = {"capture", "jot", "inbox", "composer"},
                       .run = running(ports.quickCapture)});
    }
    if (ports.newFolder) {
        out.push_back({.id = "thought.new-folder",
                       .title = "New folder",
                       .category = AppCommandCategory::thought,
                       .icon = "folder-new-symbolic",
                       .keywords = {"river", "create", "organise", "organize"},
                       .run = running(ports.newFolder)});
    }
    if (ports.exportPdf) {
        // Copied so that the check below holds its own function instead of a reference to `ports`,
        // which may not live as long as the command.
        const auto open = ports.hasOpenNote;
        out.push_back({.id = "thought.export-pdf",
                       .title = "Export note as PDF",
                       .category = AppCommandCategory::thought,
                       .icon = "document-print-symbolic",
                       .keywords = {"pdf", "print", "share", "document"},
                       .isEnabled = [open](const AppCommandContext&) -> std::optional<bool> {
                           // Asked at each check, so opening or closing a note takes effect
                           // without building the list again. With no such port the command counts
                           // as enabled.
                           return !open || open();
                       },
                       .run = running(ports.exportPdf)});
    }
    if (ports.openSearch) {
        out.push_back({.id = "go.search",
                       .title = "Search notes",
                       .category = AppCommandCategory::navigation,
                       .icon = "edit-find-symbolic",
                       .keywords = {"find", "text", "body", "keyword"},
                       .shortcut = KeyCombination{"F", true, false, true},
                       .run = running(ports.openSearch)});
    }
    if (ports.openQuickOpen) {
        out.push_back({.id = "go.quick-open",
                       .title = "Quick open",
                       .category = AppCommandCategory::navigation,
                       .icon = "document-open-symbolic",
                       .keywords = {"open", "jump", "note", "folder", "river"},
                       .shortcut = KeyCombination{"O", true},
                       .run = running(ports.openQuickOpen)});
    }
    if (ports.toggleThoughtList) {
        // Without a port to ask, the list is taken to be shown, so the title offers to hide it.
        const bool shown = !ports.thoughtListShown || ports.thoughtListShown();
        out.push_back({.id = "view.toggle-thought-list",
                       .title = shown ? "Hide thought list" : "Show thought list",
                       .category = AppCommandCategory::view,
                       .icon = "view-dual-symbolic",
                       .keywords = {"panes", "list", "sidebar", "focus", "toggle"},
                       .isEnabled = [](const AppCommandContext& c) -> std::optional<bool> {
                           // Uses the window size in the context passed to the check, so one built
                           // command can be enabled in a wide window and disabled after it is made
                           // narrow.
                           return isWideLayout(c.windowWidth, c.windowHeight);
                       },
                       .run = running(ports.toggleThoughtList)});
    }
    if (ports.toggleTheme) {
        // Without a port to ask, the theme is taken to be light. Title and icon both follow this
        // one value and describe the theme that would be switched to, not the present one.
        const bool dark = ports.darkTheme && ports.darkTheme();
        out.push_back(
            {.id = "view.toggle-theme",
             .title = dark ? "Switch to light theme" : "Switch to dark theme",
             .category = AppCommandCategory::view,
             .icon = dark ? "display-brightness-symbolic" : "weather-clear-night-symbolic",
             .keywords = {"theme", "dark", "light", "appearance", "night"},
             .run = running(ports.toggleTheme)});
    }
}

}  // namespace kestrova::search
