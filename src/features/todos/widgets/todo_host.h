// What the task board needs of the app around it: toasts, the embedded editor of a note, the
// task checkbox, the folder dialog and the way home. Each has a harmless default so the screen
// also runs alone (tests).
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/gen/rivers.h"

namespace kestrova::todos {

struct TodoToast {
    std::string message;
    std::string icon;
    bool isError = false;
    std::string actionLabel;
    std::function<void()> onAction;
};

inline TodoToast plainToast(std::string message) {
    TodoToast t;
    t.message = std::move(message);
    return t;
}

inline TodoToast errorToast(std::string message) {
    TodoToast t = plainToast(std::move(message));
    t.icon = "dialog-error-symbolic";
    t.isError = true;
    return t;
}

struct TodoHost {
    std::function<void(Gtk::Widget& context, TodoToast)> showToast;
    // The note's editor in its embedded mode; `close` closes the sheet.
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId, std::function<void()> close)>
        editorFactory;
    // The shared task checkbox (checked, change request); none: a plain check button.
    std::function<std::unique_ptr<Gtk::Widget>(bool checked, std::function<void(bool)> onChanged)>
        checkboxFactory;
    std::function<void(const db::River&)> editRiver;
    std::function<void()> goHome;
    // The shell's navigation row (Home, Calendar, Tasks, Settings) for the top bar; none: the
    // bar shows the title alone.
    std::function<std::unique_ptr<Gtk::Widget>()> headerActions;
};

}  // namespace kestrova::todos
