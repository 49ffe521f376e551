// What the home screen needs of the app around it, as plain callbacks the app fills in: toasts,
// navigation, the editor, the search sheet and the database recovery. Each has a harmless
// default so the screen also runs alone (tests, a subsystem that has not landed).
#pragma once

#include <gtkmm/widget.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/provider_subscription.h"
#include "features/home_screen/widgets/capture_composer_view.h"
#include "features/home_screen/widgets/list_file_drop.h"

namespace kestrova::home {

struct HomeSnackbar {
    std::string message;
    std::string tappableText;
    std::function<void()> onTappableText;
    std::string actionLabel;
    std::function<void()> onAction;
    std::chrono::milliseconds duration{3000};
    bool isError = false;
    // A Material name ("push_pin"); empty: the plain information or error mark.
    std::string icon;
};

// A toast with only a message (an error toast with `isError`).
inline HomeSnackbar toast(std::string message, bool isError = false) {
    HomeSnackbar s;
    s.message = std::move(message);
    s.isError = isError;
    return s;
}

// The optional views the Labs switches add to the navigation ("Tasks in the header", "Calendar
// in the header"); off while the settings load.
struct HomeViews {
    bool tasks = false;
    bool calendar = false;
    bool operator==(const HomeViews&) const = default;
};

struct HomeHost {
    // Shows a toast over `context`'s screen.
    std::function<void(Gtk::Widget& context, HomeSnackbar)> showSnackbar;
    // Goes to / pushes a named route ("settings", "data-management").
    std::function<void(const std::string& routeName)> pushRoute;
    // The quick-open search; nothing while search has not landed.
    std::function<void()> openSearch;
    // The rich editor for a note; null leaves the stand-in editor.
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId)> editorFactory;
    // Closes and reopens the database, nothing deleted ("Retry Loading").
    std::function<Task<void>()> reopenDatabase;
    // The local recovery ("Recover Database", "Replace with the cloud copy…"), after the user
    // confirmed, in two parts. The wipe moves the damaged database aside and opens a fresh one,
    // reporting its steps to dbRecoveryStateProvider; it throws when it did not finish, after
    // reporting the failure there.
    std::function<Task<void>()> wipeDatabase;
    // Then the download of the cloud copy: whether a sync ran (none without cloud sync).
    std::function<Task<bool>()> resyncAfterWipe;
    // The lock recovery for a locked-database error; gives whether it reopened.
    std::function<Task<bool>(std::exception_ptr)> recoverLockedDatabase;
    // The capture box under the note list; none leaves the list without one.
    ComposerFactory composerFactory;
    // Opens with the capture field focused (a quick capture from outside the app).
    bool startInComposer = false;
    // Whether cloud sync is on (signed in, allowed): recovery can then download the notes again.
    std::function<bool()> cloudSyncAllowed;
    // The cloud icon for the rail; null: none.
    std::function<std::unique_ptr<Gtk::Widget>()> syncIndicator;
    // Status marks of background work (the search model's download, indexing) for the list's
    // header; none when there is nothing to show.
    std::function<std::unique_ptr<Gtk::Widget>()> headerStatus;
    // Files dropped from the desktop onto the note list, each to become a note; none leaves the
    // list without a file drop target.
    std::function<void(Gtk::Widget& context, ListFileDrop drop)> filesDroppedOnList;
    // Whether the AI surfaces exist in this build (the chat column, Ctrl+J); unset: they do.
    std::function<bool()> aiSurfacesEnabled;
    // The docked chat panel for the desktop's chat column, made when the column first opens;
    // unset or null: the column stays empty.
    std::function<std::unique_ptr<Gtk::Widget>()> chatPanel;
    // The chat column closed (its close callback).
    std::function<void()> chatClosed;
    // The line under the context card that opens the chat, given its tap action and the chat
    // shortcut's text; unset or null: none.
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onTap, std::string shortcut)>
        askLine;
    // The card the empty list shows while the first download runs, made when first needed;
    // unset or null: the usual empty state.
    std::function<std::unique_ptr<Gtk::Widget>()> downloadingNotesCard;
    // The optional views now, and a watch that calls back when they change; unset: none shown.
    std::function<HomeViews()> advancedViews;
    std::function<ProviderSubscription(std::function<void()> changed)> watchAdvancedViews;
};

}  // namespace kestrova::home
