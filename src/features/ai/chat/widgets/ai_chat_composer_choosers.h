// The model as a grid of circles (the chat settings view) and the thinking slider (the settings
// view and the composer's thinking selector). Like the bar they hold no state: the caller gives
// the choices and the current value and hears every change.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/chat/services/ai_chat_model_bar_texts.h"

namespace kestrova::ai {

class AiModelCircleSelector : public Gtk::Box {
  public:
    // With `previousId` (the choice selected before this one), the circles change their colours
    // from that selection to this one in 160 ms once shown (at once under reduced motion).
    AiModelCircleSelector(std::vector<AiModelChoice> choices, std::string selectedId,
                          std::function<void(const std::string&)> onSelected,
                          std::optional<std::string> previousId = std::nullopt);
    ~AiModelCircleSelector() override;
    static constexpr int kChangeMs = 160;
    // Rows as laid out now: ids per row.
    std::vector<std::vector<std::string>> rows() const { return rows_; }
    // A tap on the circle; ignored for a choice that is not usable.
    void tap(const std::string& id);
    // How far the circle of `id` shows the selected look: 0 or 1 at rest, in between while the
    // colours change (eased).
    double selectedness(const std::string& id) const;
    double changeProgress() const { return change_; }

  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    // As narrow as one cell, whatever the current rows ask for: the rows follow the width given.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    void layoutFor(int width);
    void startChange();

    std::vector<AiModelChoice> choices_;
    std::string selectedId_;
    std::function<void(const std::string&)> onSelected_;
    int laidOutFor_ = -1;
    int allocatedWidth_ = 0;
    sigc::connection relayout_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<Gtk::Widget*> circles_;
    std::string previousId_;
    double change_ = 1;
    gint64 changeStart_ = 0;
    guint tick_ = 0;
};

class AiThinkingSlider : public Gtk::Box {
  public:
    AiThinkingSlider(AiThinkingOptions options, std::optional<AiThinkingLevel> current,
                     bool enabled, std::function<void(AiThinkingLevel)> onChanged);
    const AiThinkingSliderState& state() const { return state_; }
    bool hasSlider() const { return scale_ != nullptr; }
    // The accessible increase and decrease actions: one step, clamped, only when possible.
    void increase();
    void decrease();
    void moveTo(double position);

  private:
    AiThinkingOptions options_;
    std::optional<AiThinkingLevel> current_;
    std::function<void(AiThinkingLevel)> onChanged_;
    AiThinkingSliderState state_;
    Gtk::Scale* scale_ = nullptr;
    bool settingValue_ = false;
};

// The slider as a thinking selector's panel asks for it (options, level, enabled, on change).
std::unique_ptr<Gtk::Widget> makeAiThinkingSlider(const AiThinkingOptions& options,
                                                  AiThinkingLevel level, bool enabled,
                                                  std::function<void(AiThinkingLevel)> onChanged);

}  // namespace kestrova::ai
