// The sensitive-action dialog's texts and answers, and the markers of each disclosure.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>

#include "features/ai/harness/widgets/ai_sensitive_action_dialog.h"

namespace kestrova::ai {
namespace {

class SensitiveDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { static Gtk::Main kit; }
    Gtk::Window parent;
};

bool answer(Gtk::Window& parent, int response) {
    AiSensitiveActionDialog dialog(parent, "GPT-6 Sarvo");
    Glib::signal_idle().connect_once([&dialog, response] { dialog.response(response); });
    return dialog.ask();
}

TEST_F(SensitiveDialogTest, TextsAndAnswers) {
    AiSensitiveActionDialog dialog(parent, "GPT-6 Sarvo");
    EXPECT_EQ(dialog.get_title(), "You're about to AI-format a sensitive thought");
    EXPECT_EQ(dialog.body().get_text(),
              "GPT-6 Sarvo runs on servers, not your device. This thought leaves this computer to "
              "be read.");
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_TRUE(answer(parent, Gtk::RESPONSE_ACCEPT));
    EXPECT_FALSE(answer(parent, Gtk::RESPONSE_CANCEL));
    EXPECT_FALSE(answer(parent, Gtk::RESPONSE_DELETE_EVENT));
    // Nothing to confirm for an on-device model: allowed without a dialog.
    EXPECT_TRUE(confirmIfNeeded(parent, true, false, "Gemma"));
}

TEST_F(SensitiveDialogTest, Markers) {
    EXPECT_EQ(AiDisclosureMarkers(AiProviderDisclosure::onDevice()).get_children().size(), 1u);
    EXPECT_EQ(AiDisclosureMarkers({"Host", AiProviderAssurance::selfHosted}).get_children().size(),
              3u);
    EXPECT_EQ(AiDisclosureMarkers({"Cloud", AiProviderAssurance::standard}).get_children().size(),
              1u);
}

}  // namespace
}  // namespace kestrova::ai
