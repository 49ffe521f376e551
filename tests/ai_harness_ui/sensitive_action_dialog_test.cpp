// The sensitive-action dialog's texts and answers, asked without blocking, and the markers of
// each disclosure.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>

#include <memory>
#include <optional>

#include "core/async/task.h"
#include "features/ai/harness/widgets/ai_sensitive_action_dialog.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"

namespace kestrova::ai {
namespace {

// GTK must be initialised before any widget exists, and `parent` is built anew for each test. The
// suite set-up runs ahead of the first fixture, and the static keeps the one `Gtk::Main` alive
// until the program ends.
class SensitiveDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { static Gtk::Main kit; }
    Gtk::Window parent;
};

// Starts the question and answers the dialog it shows with `response` (none: leaves it open).
std::optional<bool> answer(Task<bool> question, std::optional<int> response) {
    // Shared ownership lets the coroutine write its answer even if this function has already given
    // up waiting and returned.
    auto result = std::make_shared<std::optional<bool>>();
    // The question and the result are passed as parameters, which the coroutine keeps in its own
    // frame. Captures would live in the temporary lambda and dangle once the coroutine suspends.
    spawn([](Task<bool> q, std::shared_ptr<std::optional<bool>> out) -> Task<void> {
        *out = co_await std::move(q);
    }(std::move(question), result));
    AiSensitiveActionDialog* shown = nullptr;
    // Waiting ends at whichever comes first, a dialog or an answer, since a question that needs no
    // confirmation never shows one.
    gtk_test::pumpUntil(
        [&] {
            shown = gtk_test::visibleToplevelNamed<AiSensitiveActionDialog>(
                AiSensitiveActionDialog::kName);
            return shown != nullptr || result->has_value();
        },
        2000);
    if (shown != nullptr && response) {
        EXPECT_TRUE(shown->get_modal());
        shown->response(*response);
    }
    // The response only wakes the waiting coroutine, so the loop may have to run again before the
    // answer is there. If none arrives, the result is empty and equals neither true nor false.
    gtk_test::pumpUntil([&] { return result->has_value(); }, 2000);
    return *result;
}

TEST_F(SensitiveDialogTest, TextsAndAnswers) {
    // Built directly and never shown, so the lookup of visible windows in `answer` passes it over
    // and finds the dialog that was asked for.
    AiSensitiveActionDialog dialog(&parent, "GPT-6 Sarvo");
    EXPECT_EQ(dialog.get_title(), "You're about to AI-format a sensitive thought");
    EXPECT_EQ(dialog.body().get_text(),
              "GPT-6 Sarvo runs on servers, not your device. This thought leaves this computer to "
              "be read.");
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_EQ(dialog.get_transient_for(), &parent);

    EXPECT_EQ(answer(confirmSensitiveAiAction(&parent, "GPT-6 Sarvo"), Gtk::RESPONSE_ACCEPT), true);
    EXPECT_EQ(answer(confirmSensitiveAiAction(&parent, "GPT-6 Sarvo"), Gtk::RESPONSE_CANCEL),
              false);
    // The question also works without a parent window, and closing the dialog counts as a refusal.
    EXPECT_EQ(answer(confirmSensitiveAiAction(nullptr, "GPT-6 Sarvo"), Gtk::RESPONSE_DELETE_EVENT),
              false);
    EXPECT_EQ(
        gtk_test::visibleToplevelNamed<AiSensitiveActionDialog>(AiSensitiveActionDialog::kName),
        nullptr)
        << "an answered dialog is gone";
}

TEST_F(SensitiveDialogTest, OnlyASensitiveNoteForTheCloudIsAsked) {
    // Nothing to confirm: allowed at once, with no dialog shown.
    EXPECT_EQ(answer(confirmIfNeeded(&parent, true, false, "Gemma"), std::nullopt), true);
    EXPECT_EQ(answer(confirmIfNeeded(&parent, false, true, "GPT-6 Sarvo"), std::nullopt), true);
    // With both flags set the dialog does appear, and refusing it refuses the action; with just
    // one set, the answers above came without a response.
    EXPECT_EQ(answer(confirmIfNeeded(&parent, true, true, "GPT-6 Sarvo"), Gtk::RESPONSE_CANCEL),
              false);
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
