/*
 * Shows the sheet in an undecorated modal window aligned to the bottom of the main window. The
 * presenter's two callbacks share one holder: present stores the window there and dismiss destroys
 * it. The asking coroutine passes such a presenter to the sheet and returns its answer.
 */
#include "features/notifications/widgets/reminder_sheet_window.h"

#include <algorithm>
#include <memory>

namespace kestrova::notifications {

SheetPresenter windowSheetPresenter(Gtk::Window& main) {
    // std::function needs copyable callables, so the unique pointer sits inside a shared one; the
    // copies all see the same window.
    auto holder = std::make_shared<std::unique_ptr<Gtk::Window>>();
    return {[holder, &main](std::unique_ptr<Gtk::Widget> sheet) {
                auto* shown = dynamic_cast<ReminderEditorSheet*>(sheet.get());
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
                // The window now owns the sheet, so destroying the window in dismiss destroys the
                // sheet too.
                window->add(*Gtk::manage(sheet.release()));
                // Shown before its size is read, so the height includes the visible rows.
                window->show_all();
                int width = 0;
                int height = 0;
                window->get_size(width, height);
                const int sheetWidth = std::min(640, main.get_width());
                window->resize(sheetWidth, height);
                // Kept on the main window's bottom edge as it grows (the date picker opening),
                // never above its top.
                Gtk::Window* placed = window.get();
                // Centres the sheet and lines up the bottom edges. For a main window at y = 100
                // and 800 high, a 300 high sheet goes to y = 600; a 900 high one would go to 0 and
                // is held at 100.
                const auto place = [placed, &main, sheetWidth](int sheetHeight) {
                    int x = 0;
                    int y = 0;
                    main.get_position(x, y);
                    placed->move(x + (main.get_width() - sheetWidth) / 2,
                                 std::max(y, y + main.get_height() - sheetHeight));
                };
                place(height);
                window->signal_size_allocate().connect(
                    [place, last = height](Gtk::Allocation& a) mutable {
                        // Moves the window only when its height changes, not on each allocation.
                        if (a.get_height() != last) {
                            last = a.get_height();
                            place(last);
                        }
                    });
                window->present();
                *holder = std::move(window);
            },
            [holder](Gtk::Widget*) {
                // An empty holder makes a repeated dismiss, or one before present, do nothing.
                if (*holder) {
                    (*holder)->hide();
                    holder->reset();
                }
            }};
}

Task<std::optional<ReminderEditResult>> askReminderInWindow(Gtk::Window* main,
                                                            std::optional<std::string> note,
                                                            std::optional<DateTime> reminderAt) {
    if (main == nullptr) {
        co_return std::nullopt;
    }
    auto asking = showReminderEditorSheet(windowSheetPresenter(*main), std::move(note), reminderAt);
    co_return co_await std::move(asking);
}

}  // namespace kestrova::notifications
