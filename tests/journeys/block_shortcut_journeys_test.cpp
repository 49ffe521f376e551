// Block shortcuts typed as people type them: "- ", "# ", "> ", "[ ] " at the start of a line of
// a new note, and the words after them at once, key by key. Every word must reach the note row,
// in the block the shortcut made; the line used to vanish when the words came right after it.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

// Whether `body` has a line that is `line` after its leading spaces.
bool hasLine(const std::string& body, const std::string& line) {
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('\n', start), body.size());
        const std::size_t text = body.find_first_not_of(' ', start);
        if (text != std::string::npos && text < end && body.compare(text, end - text, line) == 0 &&
            end - text == line.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

struct Shortcut {
    const char* typed;   // after a first line, as its own line
    const char* stored;  // the line as the note's Markdown body holds it, less its indent
    const char* plain;   // and as its plain text holds it
};

TEST(BlockShortcutJourney, WordsTypedRightAfterAShortcutAreKeptInTheBlockItMade) {
    const Shortcut cases[] = {
        {"- beta", "* beta", "beta"},      {"* gamma", "* gamma", "gamma"},
        {"1. delta", "1. delta", "delta"}, {"# Epsilon", "# Epsilon", "Epsilon"},
        {"> zeta", "> zeta", "zeta"},      {"[ ] eta", "- [ ] eta", "eta"},
    };
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("alpha");
    for (const Shortcut& s : cases) {
        app.keys({GDK_KEY_Return});
        app.type(s.typed);
        // A list line's Enter continues the list; a second Enter ends it, so each case starts
        // from a plain paragraph.
        app.keys({GDK_KEY_Return});
        app.keys({GDK_KEY_Return});
        app.type("after");
    }
    const auto body = [&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id > " + before + " AND deleted = 0")
            .value_or("");
    };
    const auto lastSaved = [&] { return body().ends_with("after"); };
    ASSERT_TRUE(app.waitFor(lastSaved, 15s)) << "the note's body: \"" << body() << "\"";
    const std::string stored = body();
    const std::string plain = app.queryValue("SELECT body_plaintext FROM thoughts WHERE id > " +
                                             before + " AND deleted = 0")
                                  .value_or("");
    for (const Shortcut& s : cases) {
        EXPECT_TRUE(hasLine(stored, s.stored))
            << "\"" << s.typed << "\" is not in the body as \"" << s.stored << "\":\n"
            << stored;
        EXPECT_NE(plain.find(s.plain), std::string::npos)
            << "\"" << s.typed << "\" is not in the plain text:\n"
            << plain;
    }
}

// A pause after the shortcut's words (the save runs in it), then more words on the same line.
TEST(BlockShortcutJourney, ALineMadeByAShortcutKeepsItsWordsAcrossASave) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("alpha\ngamma - delta\n- beta");
    app.pump(1s);
    app.type(" more\nomega");
    const auto body = [&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id > " + before + " AND deleted = 0")
            .value_or("");
    };
    ASSERT_TRUE(app.waitFor([&] { return body().ends_with("omega"); }, 15s))
        << "the note's body: \"" << body() << "\"";
    EXPECT_TRUE(hasLine(body(), "* beta more")) << body();
}

}  // namespace
}  // namespace kestrova::journeys
