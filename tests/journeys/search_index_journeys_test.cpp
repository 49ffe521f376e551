// Search on this desktop is by keywords: the notes are found through their own text, and no
// index of meaning is built in the background (no chunks, no embedding jobs) whatever llama.cpp
// could load.
#include <gtest/gtest.h>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

std::string retrievalRows(JourneyApp& app) {
    return app
        .queryValue(
            "SELECT (SELECT count(*) FROM ai_retrieval_entries) || '/' || "
            "(SELECT count(*) FROM ai_retrieval_chunks) || '/' || "
            "(SELECT count(*) FROM ai_retrieval_jobs)")
        .value_or("?");
}

TEST(SearchIndexJourney, NotesAreFoundByTheirWordsAndNoMeaningIndexIsWritten) {
    JourneyOptions options;
    options.seedSql = {noteSeed(21, "Garden plan", nowSeconds())};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    // The indexer's first pass would run right after the home is built; nothing may come of it.
    app.pump(4s);
    EXPECT_EQ(retrievalRows(app), "0/0/0");

    // The next step: a search finds the note by its words, and still nothing is indexed.
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
    app.typeWhileBusy("garden");
    app.keysWhileBusy({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }, 15s))
        << app.describeShown();
    app.pump(2s);
    EXPECT_EQ(retrievalRows(app), "0/0/0");
}

}  // namespace
}  // namespace kestrova::journeys
