// Two computers of one user, both open: what is typed on one shows on the other with nobody
// pressing "Sync now". The first computer is this process's application, signed up through its
// own screens on the loopback backend stand-in; the second is the real runner in a process of its
// own, on a profile of its own, started from the first one's synced data (as a restored copy
// would be) under a device id of its own.
#include <gtest/gtest.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/second_window.h"
#include "journeys/sync_steps.h"
#include "support/test_paths.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// Whether a shown text view (a block of the open note) holds `part`.
bool showsNoteText(const JourneyApp& app, const std::string& part) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_TEXT_VIEW(w)) {
            return false;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return std::string(text).find(part) != std::string::npos;
    }) != nullptr;
}

// What the shown text views hold, for a failure message.
std::string shownNoteTexts(const JourneyApp& app) {
    std::string all;
    for (GtkWidget* w : app.findAll([](GtkWidget* w) { return GTK_IS_TEXT_VIEW(w); })) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        all += std::string("[") + text + "]";
    }
    return all;
}

TEST(TwoProfileSyncJourney, WhatIsTypedOnOneComputerShowsOnTheOtherWithoutASync) {
    const std::string syncId = "5d0c8a7e-2b1f-4c3d-9e8a-7f6b5a4c3d21";
    // Gone once both computers have stopped: the next journey starts signed out.
    ForgetSecretsAfterJourney forgetAtEnd;
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, created_at, "
        "updated_at, sync_id) VALUES (1, 'Garden plan', 'Beans.', 'markdown', 'Beans.', " +
        nowSeconds(-3600s) + ", " + nowSeconds(-3600s) + ", '" + syncId + "')"};
    JourneyApp first(options);
    Backend backend;
    ASSERT_TRUE(backend.start()) << "the backend stand-in did not start";
    g_setenv("KESTROVA_BACKEND_URL", backend.url.c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.key.c_str(), TRUE);
    forgetAppSecrets();

    // The first computer: signed up on its sign-in page, terms accepted, a password set, synced.
    ASSERT_TRUE(first.start()) << first.failure();
    first.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(first, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "Email", "two-windows@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "Confirm password", "correct horse"));
    GtkWidget* agree = first.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << first.describeShown();
    first.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(first, "Create Account"));
    // The terms accepted with the account are not asked for again; should they be, they are
    // accepted once more.
    ASSERT_TRUE(first.waitFor(
        [&] {
            return first.findNamed("legal-accept") != nullptr ||
                   first.findText("Encryption Password") != nullptr;
        },
        20s))
        << first.describeShown();
    if (first.findNamed("legal-accept") != nullptr) {
        ASSERT_NO_FATAL_FAILURE(
            clickText(first, "I accept the Terms of Service and acknowledge the Privacy Policy."));
        first.click(first.findNamed("legal-accept"));
    }
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "Confirm Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(first, "Set Password"));
    // The account page offers the setup of sync, which offers a first sync.
    bool setUp = false;
    ASSERT_TRUE(first.waitFor(
        [&] {
            if (GtkWidget* offer = first.findText("Sync now")) {
                first.click(offer);
            } else if (GtkWidget* setup = first.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                first.click(setup);
            }
            return first.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << first.describeShown();
    ASSERT_TRUE(runPaletteCommand(first, "notes", "Go to Notes")) << first.describeShown();
    ASSERT_TRUE(first.waitFor([&] { return homeOnTop(first); })) << first.describeShown();
    first.laterStart({"kestrova://thought/" + syncId});
    ASSERT_TRUE(first.waitFor([&] { return showsOpenNote(first, "Garden plan"); }))
        << first.describeShown();

    // The second computer: a profile of its own holding the synced copy under its own device id,
    // the same account in the desktop keyring, its window opening the note.
    SecondComputer second;
    ASSERT_TRUE(second.copyFrom(first));
    ASSERT_TRUE(second.start({"kestrova://thought/" + syncId}));
    Child& secondApp = second.process;
    const fs::path secondDatabase = second.databaseFile();
    ASSERT_TRUE(first.waitFor([&] { return activeWindowPid() == secondApp.pid(); }, 60s))
        << "the second computer's window never became active";

    // Typed on the second computer, with its keyboard, at the end of the note's first line where
    // its user clicks to write on. A window that shows before its note has laid out takes no
    // click yet: its user clicks again, as this does until the note holds the words (bounded).
    const std::string typed = "Sunflowers by the fence";
    const auto holdsTyped = [&] {
        const auto text =
            readValue(secondDatabase, "SELECT title || ' ' || body FROM thoughts WHERE id = 1");
        return text && text->find(typed) != std::string::npos;
    };
    for (int attempt = 0; attempt < 5 && !holdsTyped(); ++attempt) {
        ASSERT_TRUE(clickActiveWindowAt(0.6, 0.155));
        first.pump(300ms);
        first.type(typed);
        first.waitFor(holdsTyped, 5s);
    }
    ASSERT_TRUE(holdsTyped()) << "the second computer's note holds: "
                              << readValue(
                                     secondDatabase,
                                     "SELECT title || ' | ' || body FROM thoughts WHERE id = 1")
                                     .value_or("(none)");

    // The first computer's open note shows it, nobody having asked for a sync.
    EXPECT_TRUE(first.waitFor([&] { return showsNoteText(first, typed); }, 30s))
        << "the first computer's note holds: "
        << first
               .queryValue(
                   "SELECT group_concat(id || ' ' || title || ': ' || body, ' / ') "
                   "FROM thoughts")
               .value_or("(none)")
        << "; its editor shows: " << shownNoteTexts(first);
    // Nothing conflicted: the first computer wrote nothing the cloud lacked.
    EXPECT_EQ(
        first.queryValue("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"), "0")
        << first
               .queryValue(
                   "SELECT group_concat(id || ' ' || title || ': ' || body || ' @' || "
                   "updated_at || ' v' || version || ' ' || last_writer_device_id, ' / ') "
                   "FROM thoughts")
               .value_or("(none)")
        << "; last upload at "
        << first.queryValue("SELECT last_upload_at || ' ' || device_id FROM sync_metadata")
               .value_or("(none)")
        << "; queued: "
        << first
               .queryValue(
                   "SELECT group_concat(table_name || '/' || row_id || ' @' || "
                   "updated_at || ' v' || row_version, ', ') FROM sync_outbox")
               .value_or("(none)")
        << "; conflicts: "
        << first
               .queryValue(
                   "SELECT group_concat(row_id || ' v' || server_row_version || ' @' || "
                   "created_at, ', ') FROM sync_conflict_events")
               .value_or("(none)");
    secondApp.stop();
}

}  // namespace
}  // namespace kestrova::journeys
