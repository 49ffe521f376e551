// The "Copied" feedback as views of any feature ask for it, without knowing the application
// frame that shows it: the frame installs the one process-wide presenter when it is made.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace kestrova::design {

using CopyFeedbackPresenter = std::function<void(Gtk::Widget& source, const std::string& message)>;

// Replaces the process-wide presenter (null: copying shows nothing).
void setCopyFeedbackPresenter(CopyFeedbackPresenter presenter);

// Shows that `message`'s text was copied from `source`, beside it.
void showCopiedFeedback(Gtk::Widget& source, const std::string& message);

}  // namespace kestrova::design
