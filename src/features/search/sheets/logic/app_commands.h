// The application's commands: what the command palette can run. The registry lists each command
// once, in a fixed order; a command is registered only when what it needs exists in this build
// (its screen's route, the sensitive-notes vault, the editor workspace, the sync runner), so the
// palette never offers a command that cannot work. Commands run only from the palette.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/task.h"

namespace kestrova::search {

enum class AppCommandCategory { navigation, thought, ai, view, app };

std::string_view categoryLabel(AppCommandCategory category);

struct KeyCombination {
    std::string key{};  // "W", "T"
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
};

// Ctrl, Alt, Shift, Win joined with "+", then the key (the Linux form).
std::string shortcutLabel(const KeyCombination& shortcut);

using RouteQuery = std::vector<std::pair<std::string, std::string>>;

// What a command runs against: the window it was opened from and the router.
struct AppCommandContext {
    double windowWidth = 0;
    double windowHeight = 0;
    std::function<void(const std::string& route, const RouteQuery& query)> pushRoute{};
};

struct AppCommand {
    std::string id{};
    std::string title{};
    std::optional<std::string> subtitle{};
    AppCommandCategory category = AppCommandCategory::navigation;
    std::string icon{};  // symbolic icon name
    std::vector<std::string> keywords{};
    std::optional<KeyCombination> shortcut{};
    std::function<std::optional<bool>(const AppCommandContext&)> isEnabled{};
    std::function<Task<void>(AppCommandContext)> run{};

    bool enabledIn(const AppCommandContext& context) const {
        return !isEnabled || isEnabled(context).value_or(true);
    }

    // Pushes the named route (with no query) when run.
    static AppCommand route(std::string icon, std::string id, std::vector<std::string> keywords,
                            std::string route, std::string title,
                            AppCommandCategory category = AppCommandCategory::navigation);
};

struct AdvancedViews {
    bool showCalendar = false;
    bool showTasks = false;
};

// The editor workspace's tab handling, once it exists.
struct EditorWorkspacePort {
    std::function<bool()> hasPane{};
    std::function<bool()> hasRecentlyClosed{};
    std::function<Task<void>()> closeActiveTab{};
    std::function<Task<void>()> openBlankNote{};
    std::function<Task<void>()> reopenClosedTab{};
};

// The actions of the screens this build has (the home screen, the finders, the open note, the
// theme). Empty members leave their commands out.
struct ScreenActionPorts {
    std::function<void()> newNote{};
    std::function<void()> newFolder{};
    std::function<void()> quickCapture{};
    std::function<void()> openSearch{};
    std::function<void()> openQuickOpen{};
    // The open note as PDF; enabled while `hasOpenNote` answers true.
    std::function<void()> exportPdf{};
    std::function<bool()> hasOpenNote{};
    // The home's note list beside the editor (desktop layout only).
    std::function<void()> toggleThoughtList{};
    std::function<bool()> thoughtListShown{};
    std::function<void()> toggleTheme{};
    std::function<bool()> darkTheme{};
};

// What this build has. Empty members leave their commands out.
struct AppCommandPorts {
    ScreenActionPorts screens{};
    std::function<bool(std::string_view route)> routeAvailable{};
    std::optional<AdvancedViews> advancedViews{};  // none while loading or failed
    std::function<bool()> sensitiveShown{};
    std::function<Task<void>(AppCommandContext)> showSensitive{};
    std::function<void()> hideSensitive{};
    std::optional<EditorWorkspacePort> workspace{};
    std::function<Task<void>(AppCommandContext)> syncNow{};
    std::function<std::int64_t()> nowMicros{};
    // The local AI setup wizard and the assistant's skills and memory, where the app has them.
    std::function<Task<void>(AppCommandContext)> setupLocalAi{};
    std::function<Task<void>(AppCommandContext)> skillsAndMemory{};
};

// At least 1100 wide, or at least 700 wide with the shorter side at least 600.
bool isWideLayout(double width, double height);

std::vector<AppCommand> buildAppCommands(const AppCommandPorts& ports);

// The commands of `ScreenActionPorts`, appended to `out` in their fixed order.
void addScreenCommands(std::vector<AppCommand>& out, const ScreenActionPorts& ports);

}  // namespace kestrova::search
