// MaxWidthAlertDialog: an alert dialog that stays readable on wide windows (at most 900 wide, at
// least 280) and inside the window's free space; and the plain alert body it shows (title,
// message or custom content, action buttons), which other dialogs reuse.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::app {

struct DialogInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    static DialogInsets all(double v) { return {v, v, v, v}; }
};

struct DialogConstraints {
    double maxWidth = 0;
    double maxHeight = 0;
};

// The limits the alert is laid out under. An offered dimension wins; otherwise the window's, less
// the view insets (on-screen keyboard, system bars) and padding, never below 0. The width is then
// capped at `maxWidth` and raised to at least 280, in that order.
DialogConstraints maxWidthDialogConstraints(std::optional<double> offeredWidth,
                                            std::optional<double> offeredHeight, double windowWidth,
                                            double windowHeight, DialogInsets viewInsets,
                                            DialogInsets padding, double maxWidth = 900);

// Title, message or custom content, and a row of action buttons at the end.
class AlertDialogBody : public Gtk::Box {
  public:
    explicit AlertDialogBody(std::string title);
    void setMessage(const std::string& message);
    // Shown below the title instead of (or after) the message; owned by the caller.
    void setContent(Gtk::Widget& content);
    // Adds a button; `onPressed` runs when it is pressed.
    Gtk::Button& addAction(const std::string& label, std::function<void()> onPressed,
                           bool suggested = false, bool destructive = false);
    // The limit the body lays itself out under (its natural width never exceeds it).
    void setMaxWidth(double width);

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::vector<std::unique_ptr<Gtk::Button>> buttons_;
    double maxWidth_ = 900;
};

class MaxWidthAlertDialog : public Gtk::Dialog {
  public:
    static constexpr double kDefaultMaxWidth = 900;

    // Modal over `parent` (may be null). Padding: 24 on every side unless a caller needs less.
    MaxWidthAlertDialog(Gtk::Window* parent, std::string title, double maxWidth = kDefaultMaxWidth,
                        DialogInsets padding = DialogInsets::all(24));

    AlertDialogBody& body() { return body_; }
    // An action that closes the dialog with `response`.
    Gtk::Button& addAction(const std::string& label, int response, bool suggested = false,
                           bool destructive = false);

    // The limits for the parent window's current size.
    DialogConstraints constraints() const;

    // Shows the dialog and waits until it is closed; the response (Gtk::RESPONSE_DELETE_EVENT
    // when the window was closed). The dialog must outlive the wait.
    Task<int> showAndWait();

  protected:
    void on_response(int response) override;

  private:
    void applyConstraints();

    Gtk::Window* parent_;
    double maxWidth_;
    DialogInsets padding_;
    AlertDialogBody body_;
    std::shared_ptr<void> pending_;  // the completer of a running showAndWait
};

}  // namespace kestrova::app
