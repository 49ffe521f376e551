// The reminder sheet where the app offers reminders: the note editor's reminder chip and the home
// screen's processing pane, shown at the bottom of the main window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/thought_editor/state/schedule_chips.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::home {
class HomeScreen;
}

namespace kestrova::app {

// The editor's reminder chip: none when cancelled; a time of none removes the reminder.
std::function<Task<std::optional<thought_editor::ReminderEdit>>(std::optional<DateTime>,
                                                                std::string)>
editorReminderSheet();
// The home screen's processing pane.
void useReminderSheet(home::HomeScreen& screen);

}  // namespace kestrova::app
