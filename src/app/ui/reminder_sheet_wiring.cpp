/*
 * Translates the reminder sheet's answer into the differing edit types of the note editor and the
 * home screen's processing pane. Both go through one helper that finds the main window and awaits
 * the sheet, then tell three outcomes apart: cancelled, removed, or saved with a time and a note.
 */
#include "app/ui/reminder_sheet_wiring.h"

#include "app/frame/ui/global_overlay.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/notifications/widgets/reminder_sheet_window.h"

namespace kestrova::app {

namespace {

using notifications::ReminderEditResult;

Task<std::optional<ReminderEditResult>> askInSheet(std::optional<std::string> note,
                                                   std::optional<DateTime> at) {
    GlobalOverlay* overlay = GlobalOverlay::main();
    // The parent is null when there is no global overlay or its top level is not a Gtk::Window;
    // the sheet is asked for either way.
    auto* main = overlay != nullptr ? dynamic_cast<Gtk::Window*>(overlay->get_toplevel()) : nullptr;
    auto asking = notifications::askReminderInWindow(main, std::move(note), at);
    co_return co_await std::move(asking);
}

}  // namespace

std::function<Task<std::optional<thought_editor::ReminderEdit>>(std::optional<DateTime>,
                                                                std::string)>
editorReminderSheet() {
    return [](std::optional<DateTime> at,
              std::string context) -> Task<std::optional<thought_editor::ReminderEdit>> {
        // The editor deals in plain strings, so an empty text goes in as no note, and a missing
        // note comes back as an empty string.
        auto asking = askInSheet(context.empty() ? std::nullopt : std::optional(context), at);
        const std::optional<ReminderEditResult> result = co_await std::move(asking);
        if (!result) {
            co_return std::nullopt;
        }
        if (result->remove) {
            // An edit without a time means removal, which the editor must tell apart from the
            // nullopt returned for a cancelled sheet.
            co_return thought_editor::ReminderEdit{std::nullopt, ""};
        }
        co_return thought_editor::ReminderEdit{result->reminderAt, result->note.value_or("")};
    };
}

void useReminderSheet(home::HomeScreen& screen) {
    screen.setProcessingPickers(
        {},
        [](std::optional<std::string> text,
           std::optional<DateTime> at) -> Task<std::optional<notes::ReminderEdit>> {
            auto asking = askInSheet(std::move(text), at);
            const std::optional<ReminderEditResult> result = co_await std::move(asking);
            if (!result) {
                co_return std::nullopt;
            }
            if (result->remove) {
                // This edit type marks removal with a leading flag, so time and note are left at
                // their defaults.
                co_return notes::ReminderEdit{true};
            }
            co_return notes::ReminderEdit{false, result->reminderAt, result->note};
        });
}

}  // namespace kestrova::app
