// A reply streamed into the composed app's chat panel (bench_app.h): the user's own Ollama server
// (the stand-in, on loopback) answers a question typed into the panel with a span of thinking and
// then the reply's text, a piece every 15 ms, as a slow on-device model gives it. Counted from the
// Return to the stored reply: every thread's CPU per streamed piece (`cpu_ms`, `cpu_ms.main`),
// and the frames and the pixels they put on screen per piece, as the X server's DAMAGE reports tell
// a client beside the app (the app's own clip of its draws beside it, `app_clip_px_per_piece`).
// Beside it, in the same run, the bare baseline: a GtkTextView in a scrolled window of the same
// size given the same pieces at the same pace.
//
// BM_AppChatStreamedReplyThinkingOpen opens the working card's thinking box as soon as it shows,
// as a user reading the model's thinking does.
//
// KESTROVA_BENCH_CHAT_PIECES sets the reply's pieces (600 by default; a third of them thinking);
// KESTROVA_BENCH_CHAT_SHOT=<file.png> saves the window two thirds of the way through the reply.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_working_card.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "standin_ollama.h"

namespace {

using namespace kestrova;
using namespace kestrova::bench::app_harness;
using Json = nlohmann::json;

constexpr std::chrono::milliseconds kPieceGap{15};

int pieceCount() {
    const char* value = std::getenv("KESTROVA_BENCH_CHAT_PIECES");
    const int pieces = value != nullptr ? std::atoi(value) : 0;
    return pieces > 0 ? pieces : 600;
}

// The reply's pieces: words of a few paragraphs, a list and a short table, as a model writes.
std::vector<std::string> replyPieces(int count) {
    static const std::vector<std::string> words = {
        "Tomatoes ", "grow ",     "best ",   "in ",    "full ",   "sun, ",    "with ",
        "**deep** ", "watering ", "and ",    "a ",     "loose, ", "rich ",    "soil. ",
        "Stake ",    "them ",     "early; ", "prune ", "the ",    "suckers ", "weekly. "};
    std::vector<std::string> pieces;
    for (int i = 0; static_cast<int>(pieces.size()) < count; ++i) {
        if (i > 0 && i % 60 == 0) {
            pieces.push_back("\n\n");
        } else if (i % 97 == 50) {
            pieces.push_back("\n\n- a point in a list\n- [[Garden plan]] for the beds\n\n");
        } else {
            pieces.push_back(words[static_cast<std::size_t>(i) % words.size()]);
        }
    }
    return pieces;
}

Json showReply() {
    return {{"details", {{"parameter_size", "4B"}, {"quantization_level", "Q4_K_M"}}},
            {"model_info", {{"general.architecture", "qwen3"}, {"qwen3.context_length", 8192}}},
            {"capabilities", Json::array({"completion", "thinking"})}};
}

// Ctrl and the key, through the X server.
void xChord(unsigned modifier, unsigned keysym) {
    const KeyCode mod = XKeysymToKeycode(xDisplay(), modifier);
    const KeyCode key = XKeysymToKeycode(xDisplay(), keysym);
    XTestFakeKeyEvent(xDisplay(), mod, True, CurrentTime);
    XTestFakeKeyEvent(xDisplay(), key, True, CurrentTime);
    XTestFakeKeyEvent(xDisplay(), key, False, CurrentTime);
    XTestFakeKeyEvent(xDisplay(), mod, False, CurrentTime);
    XFlush(xDisplay());
}

std::string replyStatus(app::MainApp& app) {
    const auto rows =
        runUntilComplete(app.container()
                             .read(databaseProvider)
                             ->customSelect("SELECT status FROM ai_chat_messages WHERE role = "
                                            "'assistant' ORDER BY id DESC LIMIT 1"));
    if (rows.empty() || db::isSqlNull(rows.at(0).value(0))) {
        return "";
    }
    return db::readAs<std::string>(rows.at(0).value(0));
}

void streamedReply(benchmark::State& state, bool openThinking) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    const int count = pieceCount();
    for (auto _ : state) {
        standin::StandinOllama server;
        server.addModel("qwen3:4b", 2500000000, showReply());
        // The turn first asks whether the question needs the notes (it does not), then for the
        // reply.
        server.queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
        standin::OllamaChatScript script;
        for (int i = 0; i < count / 3; ++i) {
            script.lines.push_back(standin::ollamaThinkingLine("Weighing what grows where. "));
        }
        for (const std::string& piece : replyPieces(count - count / 3)) {
            script.lines.push_back(standin::ollamaContentLine(piece));
        }
        script.lines.push_back(standin::ollamaDoneLine("stop", 40, count));
        script.delayBetweenLines = kPieceGap;
        server.queueChat(script);
        ::setenv("KESTROVA_OLLAMA_URL", server.baseUrl().c_str(), 1);
        {
            // Each run from a new user's preferences: an earlier run in this process left the
            // chat panel open, and Ctrl+J would close it.
            openPreferencesStore()->clear();
            ai::AiChatModelSettings settings;
            settings.chatModelId = "ollama:qwen3:4b";
            openPreferencesStore()->setString(ai::kDefaultChatSettingsKey,
                                              settings.toJson().dump());
        }
        ComposedApp app;
        if (!app.settle(std::chrono::seconds(4))) {
            state.SkipWithError("the window never became active (no window manager?)");
            return;
        }
        xChord(GDK_KEY_Control_L, GDK_KEY_j);
        ai::AiChatPanel* panel = nullptr;
        pumpUntil(
            [&] {
                panel = findShown<ai::AiChatPanel>(
                    app.window, [](ai::AiChatPanel& p) { return p.bodyName() == "chat"; });
                return panel != nullptr;
            },
            std::chrono::seconds(20));
        if (panel == nullptr) {
            state.SkipWithError("Ctrl+J showed no chat ready for the server's model");
            return;
        }
        auto* field = findShown<home::MarkdownTextField>(
            app.window, [](home::MarkdownTextField&) { return true; });
        if (field == nullptr) {
            state.SkipWithError("no message field in the chat panel");
            return;
        }
        xClick(*field);
        pumpUntil([&] { return field->has_focus(); }, std::chrono::seconds(3));
        for (unsigned key : {GDK_KEY_h, GDK_KEY_i}) {
            xKey(key);
        }
        pumpUntil([&] { return field->text() == "hi"; }, std::chrono::seconds(3));
        pumpFor(std::chrono::milliseconds(300));

        DamageMeter meter(app.window);
        ThreadCpu cpu;
        cpu.start();
        const auto start = Clock::now();
        xKey(GDK_KEY_Return);
        bool thinkingShown = false;
        if (openThinking) {
            // The Reasoning toggle shows with the first thinking the card is given.
            ai::AiWorkingCard* card = nullptr;
            pumpUntil(
                [&] {
                    card = findShown<ai::AiWorkingCard>(app.window, [](ai::AiWorkingCard& c) {
                        return c.reasoningToggle().get_mapped();
                    });
                    return card != nullptr;
                },
                std::chrono::seconds(20));
            if (card == nullptr) {
                state.SkipWithError("the working card never showed its thinking");
                return;
            }
            card->reasoningToggle().clicked();
            thinkingShown = pumpUntil([&] { return card->thinkingLabel().get_mapped(); },
                                      std::chrono::seconds(3));
            if (!thinkingShown) {
                state.SkipWithError("the thinking box did not open");
                return;
            }
        }
        // The status is read five times a second: its own cost is a small part of a piece.
        std::string status;
        const auto deadline = start + std::chrono::seconds(30) + kPieceGap * count * 3;
        const char* shot = std::getenv("KESTROVA_BENCH_CHAT_SHOT");
        bool shotTaken = false;
        while (Clock::now() < deadline) {
            pumpFor(std::chrono::milliseconds(200));
            if (shot != nullptr && !shotTaken && Clock::now() - start > kPieceGap * count * 2 / 3) {
                // What the panel shows two thirds of the way: the reply streaming.
                Gdk::Pixbuf::create(app.window.get_window(), 0, 0, app.window.get_width(),
                                    app.window.get_height())
                    ->save(shot, "png");
                shotTaken = true;
            }
            status = replyStatus(*app.app);
            if (status == "complete" || status == "error") {
                break;
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != "complete") {
            state.SkipWithError(("the reply ended " + status).c_str());
            return;
        }
        cpu.report(state, count);
        state.counters["reply_s"] = wall;
        // The decision, the reply and the chat's title: a fourth would be a reply asked again.
        state.counters["chat_requests"] = static_cast<double>(server.chatRequests().size());
        const auto& drawn = meter.read();
        state.counters["frames_per_piece"] = drawn.frames / count;
        state.counters["damage_px_per_piece"] = drawn.pixels / count;
        state.counters["app_clip_px_per_piece"] = meter.clipPixels / count;
        state.SetIterationTime(wall);
    }
    state.SetLabel("app, own Ollama server stand-in, " + std::to_string(count) + " pieces" +
                   (openThinking ? ", thinking box open" : ""));
}

void BM_AppChatStreamedReply(benchmark::State& state) {
    streamedReply(state, false);
}
BENCHMARK(BM_AppChatStreamedReply)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AppChatStreamedReplyThinkingOpen(benchmark::State& state) {
    streamedReply(state, true);
}
BENCHMARK(BM_AppChatStreamedReplyThinkingOpen)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same pieces appended at the same pace to a bare GtkTextView that wraps, in a scrolled window
// of the app's size, kept scrolled to its end.
void BM_BareTextViewStreamedReply(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    const int count = pieceCount();
    const std::vector<std::string> pieces = replyPieces(count);
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1280, 720);
        Gtk::ScrolledWindow scroll;
        Gtk::TextView view;
        view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        scroll.add(view);
        window.add(scroll);
        window.show_all();
        window.present();
        pumpFor(std::chrono::seconds(1));
        DamageMeter meter(window);
        ThreadCpu cpu;
        cpu.start();
        const auto start = Clock::now();
        std::size_t next = 0;
        auto feed = Glib::signal_timeout().connect(
            [&] {
                if (next < pieces.size()) {
                    auto buffer = view.get_buffer();
                    buffer->insert(buffer->end(), pieces[next++]);
                    auto end = buffer->get_insert();
                    buffer->place_cursor(buffer->end());
                    view.scroll_to(end);
                }
                return next < pieces.size();
            },
            static_cast<unsigned>(kPieceGap.count()));
        pumpUntil([&] { return next >= pieces.size(); }, kPieceGap * count * 3);
        pumpFor(std::chrono::milliseconds(200));
        feed.disconnect();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        cpu.report(state, count);
        const auto& drawn = meter.read();
        state.counters["frames_per_piece"] = drawn.frames / count;
        state.counters["damage_px_per_piece"] = drawn.pixels / count;
        state.counters["app_clip_px_per_piece"] = meter.clipPixels / count;
        state.SetIterationTime(wall);
        window.remove();
    }
    state.SetLabel("bare GtkTextView, same pieces and pace");
}
BENCHMARK(BM_BareTextViewStreamedReply)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
