// The small round close button of the reply notice card: a close icon that lightens on hover
// over a faint white circle, reported as "Dismiss".
#pragma once

#include <gtkmm/button.h>

#include <functional>

namespace kestrova::ai {

class AiNoticeCloseButton : public Gtk::Button {
  public:
    explicit AiNoticeCloseButton(std::function<void()> onTap);
};

}  // namespace kestrova::ai
