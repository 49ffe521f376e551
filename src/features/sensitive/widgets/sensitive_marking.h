// What the user sees of the lock outside the PIN prompts: the follow-up after a mark (a toast,
// or on the first mark on a device without a PIN the offer to set one), the one-time notice that
// sensitive notes now stay hidden, the eye beside the folders and the eye in the header.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/revealer.h>

#include <memory>
#include <optional>

#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"
#include "features/sensitive/widgets/sensitive_modal.h"

namespace kestrova::sensitive {

// Made just before the flag is written; announce() after it is.
class SensitiveMarking {
  public:
    static SensitiveMarking of(ProviderContainer& container, Gtk::Widget& context);
    Task<void> announce();
    bool hiddenNow() const { return hiddenNow_; }

  private:
    SensitiveMarking(ProviderContainer& container, Gtk::Window* root, bool hiddenNow);

    ProviderContainer* container_;
    Gtk::Window* root_;
    std::shared_ptr<MountedCheck> rootMounted_;
    bool hiddenNow_;
};

class PinOfferSheet : public Gtk::Box {
  public:
    PinOfferSheet(bool hidden, SensitiveModalClose close);
    SensitiveModalHeader& header() { return header_; }

  private:
    SensitiveModalHeader header_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button later_{"Not now"};
    Gtk::Button set_{"Set a PIN"};
};

// Beside the folders: only while a PIN is set; open eye (hide) or crossed eye (show).
class SensitiveEyeButton : public Gtk::Button {
  public:
    explicit SensitiveEyeButton(ProviderContainer& container);

  private:
    void refresh();
    ProviderContainer& container_;
    Gtk::Image icon_;
    ProviderSubscription accessSub_;
    ProviderSubscription pinSub_;
};

// In the shell's header while sensitive notes are shown: a menu to hide them all.
class SensitiveHeaderEye : public Gtk::MenuButton {
  public:
    explicit SensitiveHeaderEye(ProviderContainer& container);

  private:
    ProviderContainer& container_;
    Gtk::Image icon_;
    Gtk::Popover menu_;
    Gtk::Button hideAll_;
    ProviderSubscription accessSub_;
};

// The one-time card on the home screen.
class SensitiveHiddenNotice : public Gtk::Revealer {
  public:
    explicit SensitiveHiddenNotice(ProviderContainer& container);
    bool showsCard() const { return get_reveal_child(); }

  private:
    void refresh();
    void dismiss();

    ProviderContainer& container_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image icon_;
    Gtk::Label title_{"Sensitive notes now stay hidden"};
    Gtk::Label text_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button setPin_{"Set a PIN"};
    Gtk::Button gotIt_{"Got it"};
    bool dismissed_ = false;
    bool due_ = false;
    ProviderSubscription scopeSub_;
    ProviderSubscription pinSub_;
};

}  // namespace kestrova::sensitive
