// Shown instead of the application when the database could not be brought to the current
// schema: what happened, what to do, and a "Try again" that re-runs the start-up open. It stands
// outside the application's theme (dark, its own styles), since nothing of the app runs yet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/startup/database_update_retry.h"
#include "core/async/lifetime_guard.h"

namespace kestrova::app {

class DatabaseUpdateFailedScreen : public Gtk::Box {
  public:
    DatabaseUpdateFailedScreen(db::DatabaseUpgradeFailure failure,
                               std::function<void()> onRecovered, DatabaseRetryOperation retry);
    ~DatabaseUpdateFailedScreen() override;

    // For tests: what a click on the button does.
    void tryAgain();
    const DatabaseUpdateRetry& state() const { return retry_; }
    const Gtk::Label& title() const { return title_; }
    std::vector<std::string> lineTexts() const;
    const Gtk::Button& button() const { return button_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void refresh();

    DatabaseUpdateRetry retry_;
    LifetimeGuard alive_;
    Gtk::ScrolledWindow scroller_;
    std::unique_ptr<Gtk::Box> column_;
    Gtk::Label title_;
    Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 0};
    std::vector<std::unique_ptr<Gtk::Label>> lineLabels_;
    Gtk::Button button_;
    Gtk::Label writeTo_;
    Gtk::Label email_;
};

}  // namespace kestrova::app
