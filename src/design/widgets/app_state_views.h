// The placeholders screens show in place of a list: AppLoadingState while it loads (the loader
// at 40) and AppErrorState after loading failed (icon, message, optional details, retry).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "design/widgets/kestrova_loader.h"

namespace kestrova::design {

class AppLoadingState : public Gtk::Box {
  public:
    AppLoadingState();
    KestrovaLoader& loader() { return loader_; }

  private:
    KestrovaLoader loader_{40};
};

class AppErrorState : public Gtk::Box {
  public:
    AppErrorState(std::string message, std::optional<std::string> details,
                  std::function<void()> onRetry, std::string retryLabel = "Try again");
    ~AppErrorState() override;

    bool showsDetails() const { return details_.get_visible(); }
    std::string message() const { return message_.get_text(); }
    void setMessage(const std::string& message) { message_.set_text(message); }
    Gtk::Button& retryButton() { return retry_; }

  private:
    void restyle();

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Image icon_;
    Gtk::Label message_;
    Gtk::Label details_;
    Gtk::Button retry_;
    std::function<void()> onRetry_;
    sigc::connection themeConnection_;
};

}  // namespace kestrova::design
