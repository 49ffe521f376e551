// RecapCardSheet: one recap card as a glass card (header pill, title and subtitle, the body of
// its period, the hint where all recaps are, the dismiss actions and "Done"), and
// showRecapCardSheet, the one way a card is presented: a dialog from 600 px on, else a sheet
// that may take the window's height.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/recaps/models/recap_card_model.h"

namespace kestrova::recaps::ui {

struct RecapCardSheetOptions {
    bool revealSensitive = false;
    bool showDailyDismissButton = false;
    bool showMonthlyDismissButton = false;
    // The window's height the month carousel follows; 0: the sheet's window, else 800.
    double windowHeight = 0;
};

class RecapCardSheet : public Gtk::EventBox {
  public:
    // `close` asks the presenter to close the sheet (Done, the close button, a fling, a dismiss).
    RecapCardSheet(ProviderContainer& container, RecapCardModel card, RecapCardSheetOptions options,
                   std::function<void()> close);
    ~RecapCardSheet() override;

    const RecapCardModel& card() const { return card_; }
    Gtk::Button* dismissButton() { return dismiss_; }
    Gtk::Button* doneButton() { return done_; }
    Gtk::Button* closeButton() { return closeButton_; }
    // "Find all your recaps in Settings → Recaps.": shown only while that row exists (Labs
    // Recaps on), so the hint never points at nothing.
    Gtk::Widget* historyHint() { return historyHint_; }

    // A drag released at this velocity (px/s): closes the sheet when it is a fling.
    void onDragReleased(double velocityX, double velocityY);

  private:
    Task<void> dismissAndClose(bool month);

    ProviderContainer& container_;
    RecapCardModel card_;
    RecapCardSheetOptions options_;
    std::function<void()> close_;
    Gtk::Button* dismiss_ = nullptr;
    Gtk::Button* done_ = nullptr;
    Gtk::Button* closeButton_ = nullptr;
    Gtk::Widget* historyHint_ = nullptr;
    ProviderSubscription preferences_;
    double pressX_ = 0, pressY_ = 0;
    guint32 pressTime_ = 0;
    LifetimeGuard guard_;
};

// Presents the card and completes when it has closed. The caller marks the card viewed first.
// Inside a window with an overlay the sheet lies over a dimming barrier (RecapSheetBarrier);
// elsewhere it is a modal dialog of its own.
Task<void> showRecapCardSheet(Gtk::Widget& context, ProviderContainer& container,
                              RecapCardModel card, RecapCardSheetOptions options);

}  // namespace kestrova::recaps::ui
