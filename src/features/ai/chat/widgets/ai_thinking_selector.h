// The composer's thinking pill: the level and the intelligence figure it runs at; a tap opens a
// panel with the thinking slider (or, until one is given, a button per level), and a choice goes
// to the controller's setThinking.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <functional>
#include <memory>
#include <vector>

#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

// Makes the slider for the panel: the options, the level shown, enabled, and the change callback.
using AiThinkingSliderFactory = std::function<std::unique_ptr<Gtk::Widget>(
    const AiThinkingOptions& options, AiThinkingLevel level, bool enabled,
    std::function<void(AiThinkingLevel)> onChanged)>;

class AiThinkingSelector : public Gtk::Button {
  public:
    AiThinkingSelector(AiThinkingOptions options, AiThinkingLevel level, bool enabled,
                       std::function<void(AiThinkingLevel)> onChanged,
                       AiThinkingSliderFactory slider = {});

    // New inputs: the level shown in the open panel follows the input level.
    void setInputs(AiThinkingOptions options, AiThinkingLevel level, bool enabled);
    void select(AiThinkingLevel level);
    AiThinkingLevel menuValue() const { return menuValue_; }
    bool menuOpen() const { return menuOpen_; }
    std::string labelText() const { return label_.get_text(); }
    std::string figureText() const { return figure_.get_text(); }

  private:
    void refresh();
    void buildPanel();
    void markChosen();
    void tapped();

    AiThinkingOptions options_;
    AiThinkingLevel level_;
    AiThinkingLevel menuValue_;
    bool enabled_;
    // The popover stays visible while it fades out: this is whether it is meant to be open.
    bool menuOpen_ = false;
    std::function<void(AiThinkingLevel)> onChanged_;
    AiThinkingSliderFactory slider_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image icon_;
    Gtk::Label label_;
    Gtk::Label figure_;
    Gtk::Image expand_;
    Gtk::Popover popover_;
    Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 2};
    std::unique_ptr<Gtk::Widget> sliderWidget_;
    std::vector<std::unique_ptr<Gtk::Button>> levelButtons_;
};

}  // namespace kestrova::ai
