// showSensitiveModal: the one way the sensitive-notes prompts appear. On a window at least 600
// wide a centred modal dialog at most 440 wide (Escape or the window's close dismisses it); on a
// narrower one a sheet along the window's bottom edge with a drag handle. Both scroll their
// content when it does not fit. The value the prompt closes with comes back; none when dismissed.
// Also the prompts' shared header and message line, and the test of whether a view still exists.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::sensitive {

// Closes the prompt with a value; a second call does nothing.
using SensitiveModalClose = std::function<void(std::any)>;
using SensitiveModalBuilder = std::function<std::unique_ptr<Gtk::Widget>(SensitiveModalClose)>;

inline constexpr int kSensitiveDialogMinWindowWidth = 600;
inline constexpr int kSensitiveDialogMaxWidth = 440;

// True while `widget` has not been destroyed; safe to ask after it has.
class MountedCheck {
  public:
    explicit MountedCheck(Gtk::Widget& widget);
    bool mounted() const { return !probe_.empty(); }
    Gtk::Widget* widget() const { return mounted() ? widget_ : nullptr; }

  private:
    // A slot bound to the widget empties itself when the widget is destroyed.
    sigc::slot<bool()> probe_;
    Gtk::Widget* widget_;
};

Task<std::optional<std::any>> presentSensitiveModal(Gtk::Widget& context,
                                                    SensitiveModalBuilder builder);

template <typename T>
Task<std::optional<T>> showSensitiveModal(Gtk::Widget& context, SensitiveModalBuilder builder) {
    auto presenting = presentSensitiveModal(context, std::move(builder));
    const std::optional<std::any> value = co_await std::move(presenting);
    if (!value || !value->has_value()) {
        co_return std::nullopt;
    }
    if (const T* typed = std::any_cast<T>(&*value)) {
        co_return *typed;
    }
    co_return std::nullopt;
}

// Fits the prompt's window to what its content needs now (after the content grew or shrank),
// within the limits it was opened with; a sheet stays on the parent's bottom edge.
void refitSensitiveModal(Gtk::Widget& inside);

// Whether the window of `context` shows prompts as dialogs (else as bottom sheets).
bool sensitiveModalIsDialog(const Gtk::Widget& context);

enum class SensitiveModalTone { calm, private_ };

// Icon in a round badge of the tone's colours, the title, and an optional muted message.
class SensitiveModalHeader : public Gtk::Box {
  public:
    SensitiveModalHeader(const std::string& iconName, const std::string& title,
                         const std::string& message, SensitiveModalTone tone);
    void set(const std::string& title, const std::string& message);
    const Gtk::Label& titleLabel() const { return title_; }
    const Gtk::Label& messageLabel() const { return message_; }

  private:
    Gtk::Box badge_;
    Gtk::Image icon_;
    Gtk::Label title_;
    Gtk::Label message_;
};

// The line under the PIN field in the alert colour; it takes no height without a text.
class SensitiveMessageLine : public Gtk::Revealer {
  public:
    SensitiveMessageLine();
    void setText(const std::optional<std::string>& text);
    std::string text() const { return label_.get_text(); }
    bool showsText() const { return get_reveal_child(); }

  private:
    Gtk::Label label_;
};

}  // namespace kestrova::sensitive
