#include "app/ui/reminder_sheet_wiring.h"

#include "app/frame/ui/global_overlay.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/notifications/widgets/reminder_editor_sheet.h"

namespace kestrova::app {

namespace {

using notifications::ReminderEditResult;

// The sheet sits at the bottom of the main window in a modal window of its own: a popover that
// asked for it (the processing pane) stays open meanwhile, and the page takes no input.
notifications::SheetPresenter windowPresenter(Gtk::Window& main) {
    auto holder = std::make_shared<std::unique_ptr<Gtk::Window>>();
    return {[holder, &main](std::unique_ptr<Gtk::Widget> sheet) {
                auto* shown = dynamic_cast<notifications::ReminderEditorSheet*>(sheet.get());
                if (shown != nullptr) {
                    shown->setScrim(false);
                }
                auto window = std::make_unique<Gtk::Window>(Gtk::WINDOW_TOPLEVEL);
                window->set_name("reminder-sheet-window");
                window->set_transient_for(main);
                window->set_modal(true);
                window->set_decorated(false);
                window->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
                window->set_title(shown != nullptr ? shown->titleLabel().get_text() : "Reminder");
                window->add(*Gtk::manage(sheet.release()));
                window->show_all();
                int x = 0;
                int y = 0;
                main.get_position(x, y);
                int width = 0;
                int height = 0;
                window->get_size(width, height);
                const int sheetWidth = std::min(640, main.get_width());
                window->resize(sheetWidth, height);
                window->move(x + (main.get_width() - sheetWidth) / 2,
                             y + main.get_height() - height);
                window->present();
                *holder = std::move(window);
            },
            [holder](Gtk::Widget*) {
                if (*holder) {
                    (*holder)->hide();
                    holder->reset();
                }
            }};
}

Task<std::optional<ReminderEditResult>> askInSheet(std::optional<std::string> note,
                                                   std::optional<DateTime> at) {
    GlobalOverlay* overlay = GlobalOverlay::main();
    auto* main = overlay != nullptr ? dynamic_cast<Gtk::Window*>(overlay->get_toplevel()) : nullptr;
    if (main == nullptr) {
        co_return std::nullopt;
    }
    auto asking =
        notifications::showReminderEditorSheet(windowPresenter(*main), std::move(note), at);
    co_return co_await std::move(asking);
}

}  // namespace

std::function<Task<std::optional<thought_editor::ReminderEdit>>(std::optional<DateTime>,
                                                                std::string)>
editorReminderSheet() {
    return [](std::optional<DateTime> at,
              std::string context) -> Task<std::optional<thought_editor::ReminderEdit>> {
        auto asking = askInSheet(context.empty() ? std::nullopt : std::optional(context), at);
        const std::optional<ReminderEditResult> result = co_await std::move(asking);
        if (!result) {
            co_return std::nullopt;
        }
        if (result->remove) {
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
                co_return notes::ReminderEdit{true};
            }
            co_return notes::ReminderEdit{false, result->reminderAt, result->note};
        });
}

}  // namespace kestrova::app
