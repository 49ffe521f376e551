// Steps the assistant's journeys share: a graphics card that passes the on-device gate, a click
// on a text, typing into a labelled entry, and the chat column opened with its shortcut.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "journeys/journey_app.h"

namespace kestrova::journeys {

// A graphics card that passes the on-device gate, for the length of a test (the machine's
// software Vulkan device reports too little memory for any model).
class StandInGraphicsCard {
  public:
    StandInGraphicsCard() {
        setenv("KESTROVA_DEVICE_PROFILE",
               R"({"gpuMemoryBytes": 8589934592, "totalMemoryBytes": 34359738368})", 1);
    }
    ~StandInGraphicsCard() { unsetenv("KESTROVA_DEVICE_PROFILE"); }
    StandInGraphicsCard(const StandInGraphicsCard&) = delete;
    StandInGraphicsCard& operator=(const StandInGraphicsCard&) = delete;
};

// Clicks the shown widget whose text is `text`, once it shows.
inline void pressText(JourneyApp& app, const std::string& text,
                      std::chrono::milliseconds bound = 20s) {
    GtkWidget* widget = app.waitForText(text, bound);
    ASSERT_NE(widget, nullptr) << text << app.describeShown();
    app.click(widget);
}

// Clicks the entry labelled `label` (its tooltip or accessible name) and types into it.
inline void typeIntoEntry(JourneyApp& app, const std::string& label, const std::string& text) {
    GtkWidget* entry = app.waitForText(label);
    ASSERT_NE(entry, nullptr) << label << app.describeShown();
    // A page still coming in may not take the first click: the keys go once the field has them.
    ASSERT_TRUE(app.clickToFocus(entry)) << label << " never took the keyboard";
    app.type(text);
    ASSERT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), text) << label;
}

// Opens the chat column; its setup stands in place of the conversation while no model answers.
inline void openChat(JourneyApp& app) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
}

}  // namespace kestrova::journeys
