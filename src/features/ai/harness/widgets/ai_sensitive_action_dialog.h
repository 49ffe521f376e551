// The confirmation asked before a sensitive note is sent to a cloud model, and the row of small
// icons that shows where a model's answers are made.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>

#include "core/async/task.h"

#include "features/ai/harness/common/ai_action_model.h"

namespace kestrova::ai {

// Modal over its parent (none: on its own); "Allow" answers true, "Cancel" and closing it any
// other way false.
class AiSensitiveActionDialog : public Gtk::Dialog {
  public:
    static constexpr const char* kName = "ai-sensitive-action";

    AiSensitiveActionDialog(Gtk::Window* parent, const std::string& modelName);
    const Gtk::Label& body() const { return body_; }

  private:
    Gtk::Label body_;
};

// Shows the dialog without blocking the main loop; ends with the answer.
Task<bool> confirmSensitiveAiAction(Gtk::Window* parent, std::string modelName);
// Asks only for a sensitive note whose action runs in the cloud; otherwise allows at once.
Task<bool> confirmIfNeeded(Gtk::Window* parent, bool noteIsSensitive, bool runsInCloud,
                           std::string modelName);

// The markers of one disclosure, 12 pixels tall.
class AiDisclosureMarkers : public Gtk::Box {
  public:
    explicit AiDisclosureMarkers(const AiProviderDisclosure& disclosure);
};

}  // namespace kestrova::ai
