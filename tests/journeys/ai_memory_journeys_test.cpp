// What the assistant remembers, as the user sees and forgets it: the palette's "Skills and
// memory" lists the stored entries by kind with what they use of their room; deleting one asks
// first, "Keep" changes nothing, "Delete" takes it out of the list and the store, and the view
// opened again still holds only what is left.
#include <gtest/gtest.h>

#include <string>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

// A namespace of its own: the journeys build as one unit, beside other files' helpers.
namespace kestrova::journeys::ai_memory {
namespace {

constexpr const char* kAboutYou = "Prefers short answers with the numbers first";
constexpr const char* kLearned = "Recipes live in the Kitchen folder";

std::string liveEntries(const JourneyApp& app) {
    return app
        .queryValue(
            "SELECT ifnull(group_concat(content, ' | '), '') FROM (SELECT content FROM "
            "ai_memory_entries WHERE deleted = 0 ORDER BY created_at)")
        .value_or("");
}

// The delete button on the row that shows `entry`.
GtkWidget* deleteButtonOf(JourneyApp& app, const std::string& entry) {
    GtkWidget* shown = app.findText(entry);
    if (shown == nullptr) {
        return nullptr;
    }
    GtkWidget* row = gtk_widget_get_parent(shown);
    return app.find([&](GtkWidget* w) {
        g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
        return GTK_IS_BUTTON(w) && tip != nullptr && std::string(tip) == "Delete" &&
               gtk_widget_is_ancestor(w, row);
    });
}

void openSkillsAndMemory(JourneyApp& app) {
    ASSERT_TRUE(runPaletteCommand(app, "memory", "Skills and memory")) << app.describeShown();
    ASSERT_NE(app.waitForText("What it has learned"), nullptr) << app.describeShown();
}

TEST(AiMemoryJourney, DeletingARememberedEntryAsksAndForgetsOnlyIt) {
    JourneyOptions options;
    options.seedSql = {
        std::string("INSERT INTO ai_memory_entries (sync_id, target, content, created_at, "
                    "updated_at, deleted, version) VALUES "
                    "('7f1c0d2e-0000-4000-8000-000000000001', 'user', '") +
        kAboutYou +
        "', 1000, 1000, 0, 1), "
        "('7f1c0d2e-0000-4000-8000-000000000002', 'memory', '" +
        kLearned + "', 2000, 2000, 0, 1)"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openSkillsAndMemory(app));
    EXPECT_NE(app.waitForText(kAboutYou), nullptr) << app.describeShown();
    EXPECT_NE(app.waitForText(kLearned), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("About you"), nullptr) << app.describeShown();

    // "Keep" leaves the entry where it is, in the view and in the store.
    GtkWidget* remove = deleteButtonOf(app, kLearned);
    ASSERT_NE(remove, nullptr) << app.describeShown();
    app.click(remove);
    ASSERT_NE(app.waitForText("Delete this memory?"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("The AI stops using it from your next message. This cannot be undone."),
              nullptr)
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Keep"));
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Delete this memory?") == nullptr; }));
    EXPECT_NE(app.findText(kLearned), nullptr) << app.describeShown();
    EXPECT_EQ(liveEntries(app), std::string(kAboutYou) + " | " + kLearned);

    // "Delete" forgets it: gone from the list and the store, the other entry kept.
    remove = deleteButtonOf(app, kLearned);
    ASSERT_NE(remove, nullptr) << app.describeShown();
    app.click(remove);
    ASSERT_NE(app.waitForText("Delete this memory?"), nullptr) << app.describeShown();
    GtkWidget* confirm = app.find([](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
               std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Delete";
    });
    ASSERT_NE(confirm, nullptr) << app.describeShown();
    app.click(confirm);
    EXPECT_TRUE(app.waitFor([&] { return liveEntries(app) == kAboutYou; }, 10s))
        << liveEntries(app);
    EXPECT_TRUE(app.waitFor([&] { return app.findText(kLearned) == nullptr; }, 10s))
        << app.describeShown();
    EXPECT_NE(app.waitForText("Memory deleted"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText(kAboutYou), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Nothing remembered yet."), nullptr) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT deleted FROM ai_memory_entries WHERE content = '" +
                             std::string(kLearned) + "'"),
              "1");

    // Opened again, the view holds what is left.
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return app.findText("What it has learned") == nullptr; }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(openSkillsAndMemory(app));
    EXPECT_NE(app.waitForText(kAboutYou), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText(kLearned), nullptr) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys::ai_memory
