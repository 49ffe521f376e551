// The confirmation asked before a sensitive note is sent to a cloud model, and the row of small
// icons that shows where a model's answers are made.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>

#include "features/ai/harness/common/ai_action_model.h"

namespace kestrova::ai {

// Modal; "Allow" answers true, "Cancel" and closing it any other way false.
class AiSensitiveActionDialog : public Gtk::Dialog {
  public:
    AiSensitiveActionDialog(Gtk::Window& parent, const std::string& modelName);
    const Gtk::Label& body() const { return body_; }
    // Runs the dialog modally and reports the choice.
    bool ask();

  private:
    Gtk::Label body_;
};

bool confirmSensitiveAiAction(Gtk::Window& parent, const std::string& modelName);
// Asks only for a sensitive note whose action runs in the cloud; otherwise allows at once.
bool confirmIfNeeded(Gtk::Window& parent, bool noteIsSensitive, bool runsInCloud,
                     const std::string& modelName);

// The markers of one disclosure, 12 pixels tall.
class AiDisclosureMarkers : public Gtk::Box {
  public:
    explicit AiDisclosureMarkers(const AiProviderDisclosure& disclosure);
};

}  // namespace kestrova::ai
