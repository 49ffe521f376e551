// The send flow's dialogs as a user meets them, in the light and the dark theme: each is shown
// over a panel window, saved as a screenshot, and answered with a real click whose answer the
// caller receives.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <filesystem>

#include "core/async/task.h"
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::ai {
namespace {

const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label() == label) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Button* found = buttonLabelled(*child, label)) {
                return found;
            }
        }
    }
    return nullptr;
}

void shoot(Gtk::Window& window, const std::string& name) {
    std::filesystem::create_directories(kArtifacts);
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    ASSERT_NE(w, nullptr);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(
        gdk_pixbuf_save(shot, (kArtifacts / (name + ".png")).c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
}

struct Theme {
    const char* name;
    bool dark;
};

class SendDialogs : public ::testing::TestWithParam<Theme> {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() =
            GetParam().dark;
        panel = std::make_unique<Gtk::Window>();
        label = std::make_unique<Gtk::Label>("Chat panel");
        panel->add(*label);
        panel->set_default_size(500, 700);
        panel->show_all();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return panel->get_mapped(); }, 5000));
    }
    void TearDown() override {
        label.reset();
        panel.reset();
    }

    // Starts `ask`, waits for the dialog named `name`, saves it, clicks `answer` and returns
    // what the caller got.
    template <typename T>
    T answer(Task<T> ask, const std::string& name,
             const std::function<Gtk::Button*(Gtk::Dialog&)>& pick) {
        std::optional<T> result;
        spawn([](Task<T> t, std::optional<T>* out) -> Task<void> { *out = co_await std::move(t); }(
                                                       std::move(ask), &result));
        Gtk::Dialog* dialog = nullptr;
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                dialog = gtk_test::visibleToplevelNamed<Gtk::Dialog>(name);
                return dialog != nullptr && dialog->get_mapped();
            },
            5000))
            << name;
        if (dialog == nullptr) {
            return T{};
        }
        gtk_test::pump(150);
        shoot(*dialog, name + "-" + GetParam().name);
        if (auto* scroller = gtk_test::findOfType<Gtk::ScrolledWindow>(*dialog)) {
            EXPECT_EQ(scroller->get_vadjustment()->get_value(), 0) << "opens at its heading";
        }
        Gtk::Button* button = pick(*dialog);
        EXPECT_NE(button, nullptr) << name;
        if (button == nullptr) {
            return T{};
        }
        // A long sheet is scrolled to its buttons first, as the user would.
        if (auto* scroller = gtk_test::findOfType<Gtk::ScrolledWindow>(*dialog)) {
            auto adjustment = scroller->get_vadjustment();
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
            gtk_test::pump(100);
        }
        EXPECT_TRUE(gtk_test::pointerOver(GTK_WIDGET(button->gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return result.has_value(); }, 5000)) << name;
        return result.value_or(T{});
    }

    std::unique_ptr<Gtk::Window> panel;
    std::unique_ptr<Gtk::Label> label;
};

TEST_P(SendDialogs, EachAnswersWhatWasClicked) {
    const CloudChatModel& model = cloudChatModels().front();
    EXPECT_TRUE(answer(confirmSensitiveCloudSend(label.get(), model), "ai-sensitive-warning",
                       [](Gtk::Dialog& d) { return buttonLabelled(d, "Send"); }));
    EXPECT_FALSE(answer(confirmSensitiveCloudSend(label.get(), model), "ai-sensitive-warning",
                        [](Gtk::Dialog& d) { return buttonLabelled(d, "Cancel"); }));
    EXPECT_TRUE(answer(showCloudConsentSheet(label.get(), {}), "ai-cloud-consent",
                       [](Gtk::Dialog& d) { return buttonLabelled(d, "Agree"); }));
    EXPECT_FALSE(answer(showCloudConsentSheet(label.get(), {}), "ai-cloud-consent",
                        [](Gtk::Dialog& d) { return buttonLabelled(d, "Not now"); }));
    EXPECT_EQ(answer(showAiAttachmentOptions(label.get()), "ai-attachment-options",
                     [](Gtk::Dialog& d) {
                         return gtk_test::findNamed<Gtk::Button>(d, "ai-attach-file");
                     }),
              std::optional<AiAttachmentAction>(AiAttachmentAction::addFile));
    EXPECT_EQ(answer(showAiAttachmentOptions(label.get()), "ai-attachment-options",
                     [](Gtk::Dialog& d) {
                         return gtk_test::findNamed<Gtk::Button>(d, "ai-attach-image");
                     }),
              std::optional<AiAttachmentAction>(AiAttachmentAction::addImage));
    EXPECT_FALSE(answer(
        confirmOpenUnusualLink(label.get(), "file:///home/ada/run.sh"), "ai-open-link-dialog",
        [](Gtk::Dialog& d) { return gtk_test::findNamed<Gtk::Button>(d, "ai-open-link-cancel"); }));
}

INSTANTIATE_TEST_SUITE_P(Themes, SendDialogs,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::ai
