// The floating card of an AI formatting run at the bottom right of the editor: progress and
// "Stop" while it generates, the "Original" / "Suggestion" switch with "Discard" and "Accept"
// once ready, the error with "Dismiss" and "Try again" when it failed. It follows the run.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/togglebutton.h>

#include "features/thought_editor/ai/ai_markdown_format_run.h"

namespace kestrova::thought_editor::view {

class AiFormatReviewPanel : public Gtk::Box {
  public:
    static constexpr int kMinWidth = 268;
    static constexpr int kMaxWidth = 340;

    explicit AiFormatReviewPanel(AiMarkdownFormatRun& run);
    ~AiFormatReviewPanel() override;

    // Rebuilds from the run's session; hidden without one.
    void refresh();
    // The space kept free below the card (logical pixels), on top of the 12 px margin.
    void setBottomInset(int inset);

    Gtk::Label& title() { return title_; }
    Gtk::Label& counter() { return counter_; }
    Gtk::Label& detail() { return detail_; }
    Gtk::ProgressBar& progress() { return progress_; }
    Gtk::Button& primary() { return primary_; }
    Gtk::Button& secondary() { return secondary_; }
    Gtk::ToggleButton& originalSide() { return original_; }
    Gtk::ToggleButton& suggestionSide() { return suggestion_; }

  private:
    void choose(bool suggestion);

    AiMarkdownFormatRun& run_;
    int listener_ = 0;
    bool refreshing_ = false;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image icon_;
    Gtk::Label title_;
    Gtk::Label counter_;
    Gtk::ProgressBar progress_;
    Gtk::Label detail_;
    Gtk::Box sides_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::ToggleButton original_{"Original"};
    Gtk::ToggleButton suggestion_{"Suggestion"};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button secondary_;
    Gtk::Button primary_;
    guint pulse_ = 0;
};

}  // namespace kestrova::thought_editor::view
