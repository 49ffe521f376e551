// Steps the assistant's journeys share: a graphics card that passes the on-device gate, a click
// on a text, typing into a labelled entry, the chat column opened with its shortcut, the setup's
// own Ollama server and its model chosen, and a question sent.
#pragma once

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_backend.h"

namespace kestrova::journeys {

// An account made elsewhere (its terms never accepted on this computer), as a user signs in to.
inline void makeAccount(const standin::StandinBackend& backend, const std::string& email,
                        const std::string& password) {
    g_autoptr(SoupSession) session = soup_session_new();
    g_autoptr(SoupMessage) msg =
        soup_message_new("POST", (backend.baseUrl() + "/auth/v1/signup").c_str());
    soup_message_headers_replace(soup_message_get_request_headers(msg), "apikey",
                                 backend.publicKey().c_str());
    const std::string body = R"({"email":")" + email + R"(","password":")" + password + R"("})";
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, "application/json", bytes);
    g_autoptr(GBytes) answer = soup_session_send_and_read(session, msg, nullptr, nullptr);
    (void)answer;  // only its status is read; the body is freed with it
    ASSERT_EQ(soup_message_get_status(msg), 200u) << "the stand-in made no account";
}

// The newest reply as stored (a deleted one passed over): its status and its text.
struct Reply {
    std::string status;
    std::string content;
};

inline Reply lastReply(const JourneyApp& app) {
    const auto rows = app.query(
        "SELECT status, content FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0 "
        "ORDER BY id DESC LIMIT 1");
    if (rows.empty() || rows[0].size() < 2) {
        return {};
    }
    return {rows[0][0].value_or(""), rows[0][1].value_or("")};
}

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

// Turns the wheel over the scrolled view around `widget` until the widget is wholly in sight.
inline void scrollIntoSight(JourneyApp& app, GtkWidget* widget) {
    GtkWidget* view = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    if (view == nullptr) {
        return;
    }
    const auto inSight = [&] {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, view, 0, 0, &x, &y);
        return y >= 0 &&
               y + gtk_widget_get_allocated_height(widget) <= gtk_widget_get_allocated_height(view);
    };
    GtkAdjustment* scrolled = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view));
    for (int turn = 0; turn < 40 && !inSight(); ++turn) {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, view, 0, 0, &x, &y);
        const double before = gtk_adjustment_get_value(scrolled);
        app.clickAt(view, gtk_widget_get_allocated_width(view) / 2,
                    gtk_widget_get_allocated_height(view) / 2, y < 0 ? 4 : 5);
        if (!app.waitFor([&] { return gtk_adjustment_get_value(scrolled) != before; }, 2s)) {
            return;  // at the end of the view
        }
    }
}

// The chat setup's own-server part: the address typed, Connect, then the server's model picked.
inline void chooseServerModel(JourneyApp& app, const std::string& address,
                              const std::string& model) {
    GtkWidget* field = app.waitForText("Ollama server address");
    ASSERT_NE(field, nullptr) << app.describeShown();
    scrollIntoSight(app, field);
    ASSERT_TRUE(app.clickToFocus(field)) << "the address field never took the keyboard";
    app.type(address);
    ASSERT_TRUE(app.waitFor([&] { return address == gtk_entry_get_text(GTK_ENTRY(field)); }))
        << "typed: " << gtk_entry_get_text(GTK_ENTRY(field));
    GtkWidget* connect = app.waitForText("Connect");
    ASSERT_NE(connect, nullptr) << app.describeShown();
    app.click(connect);
    GtkWidget* chat = app.waitForText("Chat with " + model, 20s);
    ASSERT_NE(chat, nullptr) << app.describeShown();
    scrollIntoSight(app, chat);
    app.click(chat);
}

// Types the question into the chat's message field and sends it with Enter.
inline void send(JourneyApp& app, const std::string& text) {
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    app.type(text);
    app.keys({GDK_KEY_Return});
}

// Whether the window shows `part` in a label, a control or a text view (the chat writes its
// replies into text views).
inline bool chatShows(const JourneyApp& app, const std::string& part) {
    if (app.showsTextContaining(part)) {
        return true;
    }
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_TEXT_VIEW(w) || !gtk_widget_get_mapped(w)) {
            return false;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return std::string(text).find(part) != std::string::npos;
    }) != nullptr;
}

// Waits until the chat is free for the next question (no Stop button; a stopped reply's steps
// show a stop icon), then sends it.
inline void sendOnceFree(JourneyApp& app, const std::string& question) {
    const auto stopOffered = [&] {
        return app.find([](GtkWidget* w) {
            if (!GTK_IS_BUTTON(w)) {
                return false;
            }
            AtkObject* accessible = gtk_widget_get_accessible(w);
            const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
            g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
            return (name != nullptr && std::string(name) == "Stop") ||
                   (tip != nullptr && std::string(tip) == "Stop");
        }) != nullptr;
    };
    EXPECT_TRUE(app.waitFor([&] { return !stopOffered(); }, 20s)) << app.describeShown();
    send(app, question);
}

// How the first start of a journey across a cut reply ends it: killed outright (kill -9) or
// quit with Ctrl+Q, while the reply streams.
enum class ReplyCut { kill, quit };

// The running test again in a process of its own playing the first start on `profile` (as
// runFirstStart), which may end killed: true when it ended as `cut` ends it (killed by SIGKILL,
// or passed after its quit).
inline bool runCutFirstStart(const std::filesystem::path& profile, ReplyCut cut) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(filter.c_str()), nullptr};
    g_auto(GStrv) env = g_get_environ();
    env = g_environ_setenv(env, kFirstStartProfile, profile.c_str(), TRUE);
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, argv, env, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr,
                      nullptr, &status, &error)) {
        ADD_FAILURE() << "the first start did not run: " << error->message;
        return false;
    }
    if (cut == ReplyCut::kill) {
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    return g_spawn_check_wait_status(status, nullptr);
}

// In the first start: once the streaming reply's saved state holds `arrived`, cuts it as `cut`
// says. A kill ends this process here.
inline void cutTheStreamingReply(JourneyApp& app, ReplyCut cut, const std::string& arrived) {
    ASSERT_TRUE(app.waitFor(
        [&] {
            return lastReply(app).status == "streaming" &&
                   app.queryValue(
                       "SELECT count(*) FROM ai_turn_checkpoints WHERE "
                       "checkpoint_json LIKE '%" +
                       arrived + "%'") == "1";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    ASSERT_NE(app.findText("Generating"), nullptr) << app.describeShown();
    if (cut == ReplyCut::kill) {
        raise(SIGKILL);
    }
    quitWithCtrlQ(app);
    // Before the application goes, the quit saves the reply for the next start: its turn
    // unfinished, its latest write "app_closed" with what had arrived, its lease released.
    const auto saved = [&] {
        return app.queryValue(
                   "SELECT count(*) FROM ai_turn_checkpoints c WHERE c.status NOT IN "
                   "('completed', 'cancelled', 'failed') AND c.lease_owner_id IS NULL AND "
                   "json_extract(c.checkpoint_json, '$.partialAnswer') LIKE '" +
                   arrived +
                   "%' AND (SELECT json_extract(j.event_json, '$.kind') FROM ai_turn_journal j "
                   "WHERE j.conversation_id = c.conversation_id AND j.turn_id = c.turn_id ORDER "
                   "BY j.sequence DESC LIMIT 1) = 'app_closed'") == "1";
    };
    EXPECT_TRUE(app.waitFor(saved, 10s))
        << "the quit did not save the reply for the next start: "
        << app.queryValue(
                  "SELECT status || ' ' || ifnull(lease_owner_id, '-') FROM "
                  "ai_turn_checkpoints")
               .value_or("(no checkpoint)");
}

// How many writes of `reason` the saved turns hold (a quit writes "app_closed", a kill nothing).
inline std::size_t savedWrites(const JourneyApp& app, const std::string& reason) {
    return std::stoul(app.queryValue("SELECT count(*) FROM ai_turn_journal WHERE "
                                     "json_extract(event_json, '$.kind') = '" +
                                     reason + "'")
                          .value_or("0"));
}

// A fresh folder for a profile used across starts, removed at the end.
struct ProfileFolder {
    std::filesystem::path path;
    ProfileFolder() {
        char pattern[] = "/tmp/kestrova-journey-XXXXXX";
        if (g_mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~ProfileFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;
};

}  // namespace kestrova::journeys
