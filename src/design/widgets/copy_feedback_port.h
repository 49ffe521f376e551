// The "Copied" feedback as views of any feature ask for it, without knowing the application
// frame that shows it: the frame installs the one process-wide presenter when it is made.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrova::design {

// `anchor`, in `source`'s own coordinates, is what the chip goes beside (the caret of a copied
// selection); without it, the source's box.
using CopyFeedbackPresenter = std::function<void(Gtk::Widget& source, const std::string& message,
                                                 std::optional<Gdk::Rectangle> anchor)>;

// Replaces the process-wide presenter (null: copying shows nothing).
void setCopyFeedbackPresenter(CopyFeedbackPresenter presenter);

// Shows that `message`'s text was copied from `source`, beside it (or beside `anchor`).
void showCopiedFeedback(Gtk::Widget& source, const std::string& message,
                        std::optional<Gdk::Rectangle> anchor = std::nullopt);

}  // namespace kestrova::design
