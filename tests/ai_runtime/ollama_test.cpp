#include <gtest/gtest.h>

#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "core/async/run_until_complete.h"
#include "features/ai/runtime/ollama/ollama_ai_bridge.h"
#include "features/ai/runtime/services/local_ai_selection.h"
#include "features/ai/runtime/services/runtime_routines.h"
#include "standin_ollama.h"

namespace kestrova::ai {
namespace {

using standin::OllamaChatScript;
using testing::collectRun;

// Builds a reply of the model details request; the tests vary the capabilities, which decide
// whether tools, thinking and images are used.
Json showReply(const Json& capabilities,
               const Json& details = {{"parameter_size", "7.6B"}, {"quantization_level", "Q8_0"}}) {
    return {{"details", details},
            {"model_info", {{"general.architecture", "qwen3"}, {"qwen3.context_length", 40960}}},
            {"capabilities", capabilities}};
}

TEST(OllamaModelInfo, ReadsTheShowReply) {
    const auto info =
        OllamaModelInfo::fromShow(Json{{"name", "qwen3:8b"}, {"size", 5.2e9}},
                                  showReply(Json::array({"completion", "tools", "tools", 7})));
    EXPECT_EQ(info.contextLength, 40960);
    EXPECT_EQ(info.capabilities, (std::set<std::string>{"completion", "tools"}));
    EXPECT_EQ(info.size, 5200000000);
    EXPECT_FALSE(info.thinking());
    EXPECT_EQ(info.toChatModel().displayName, "qwen3:8b (Ollama)");
    EXPECT_TRUE(info.toChatModel().platforms.contains("linux"));

    // The length is a string here, and strings are not read as numbers. It counts as absent, and
    // the window falls back to 65536.
    const auto textWindow =
        OllamaModelInfo::fromShow(Json{{"name", "m"}, {"details", {{"parameter_size", "1B"}}}},
                                  Json{{"model_info", {{"qwen3.context_length", "40960"}}}});
    EXPECT_FALSE(textWindow.contextLength);
    EXPECT_EQ(textWindow.parameterSize, "1B");  // the listing's details stand in
    EXPECT_EQ(textWindow.contextTokens(), 65536);
    // Absent fields are tolerated, but a name or details of the wrong type mean that the reply
    // cannot be trusted as a model's, so these throw.
    EXPECT_THROW(OllamaModelInfo::fromShow(Json{{"name", 3}}, Json::object()),
                 std::invalid_argument);
    EXPECT_THROW(OllamaModelInfo::fromShow(Json{{"name", "m"}}, Json{{"details", "x"}}),
                 std::invalid_argument);
}

// Numbers no server means (below zero, past what an integer holds) read as absent, instead of
// turning into a window of no tokens, a negative size or counts that wrap.
TEST(OllamaModelInfo, NumbersOutOfRangeReadAsAbsent) {
    // One value below zero and two past the 64-bit integer limit of about 9.2e18, where a plain
    // cast from double would be undefined.
    for (const double bad : {-5.0, 1e19, 1e300}) {
        const auto info =
            OllamaModelInfo::fromShow(Json{{"name", "m"}, {"size", bad}},
                                      Json{{"model_info", {{"llama.context_length", bad}}}});
        EXPECT_FALSE(info.contextLength) << bad;
        EXPECT_EQ(info.contextTokens(), 65536) << bad;
        EXPECT_EQ(info.size, 0) << bad;
        const auto metrics = ollamaMetricsOf(Json{{"prompt_eval_count", bad},
                                                  {"eval_count", bad},
                                                  {"prompt_eval_duration", bad},
                                                  {"eval_duration", bad}});
        EXPECT_TRUE(isEmptyMetrics(metrics)) << bad;
    }
    // Zero fits an integer but is no usable window either, so it gets the same fallback.
    const auto zero = OllamaModelInfo::fromShow(
        Json{{"name", "m"}}, Json{{"model_info", {{"llama.context_length", 0}}}});
    EXPECT_EQ(zero.contextTokens(), 65536);
    // Counts drop their fraction (12.9 becomes 12), while durations come in nanoseconds and are
    // rounded to milliseconds (2.6e6 ns is 2.6 ms and becomes 3).
    const auto metrics = ollamaMetricsOf(Json{{"prompt_eval_count", 12.9},
                                              {"eval_count", 3},
                                              {"prompt_eval_duration", 2.6e6},
                                              {"eval_duration", 3e6}});
    EXPECT_EQ(metrics.readTokens, 12);
    EXPECT_EQ(metrics.generatedTokens, 3);
    EXPECT_EQ(metrics.readDurationMs, 3);
    EXPECT_EQ(metrics.generationDurationMs, 3);
}

TEST(OllamaModelInfo, SizesWindowsAndTemperatures) {
    const auto withSize = [](const char* size) {
        OllamaModelInfo info;
        info.parameterSize = size;
        return info.parameterBillions();
    };
    // Sizes are brought to billions: 500M is 0.5 and 1.2T is 1200. A text without a number gives
    // no value, not zero.
    EXPECT_DOUBLE_EQ(*withSize("7.6B"), 7.6);
    EXPECT_DOUBLE_EQ(*withSize("500M"), 0.5);
    EXPECT_DOUBLE_EQ(*withSize("1.2T"), 1200);
    EXPECT_FALSE(withSize("large"));

    // The window depends on the quantization as well as on the model: with room for 131072 tokens,
    // this one gets 32768 as Q4_K_M and 65536 as Q8_0.
    OllamaModelInfo mini{"minicpm5-1b", std::nullopt, "Q4_K_M", 0, 131072, {}};
    EXPECT_EQ(mini.contextTokens(), 32768);
    mini.quantizationLevel = "Q8_0";
    EXPECT_EQ(mini.contextTokens(), 65536);

    // The second value is the model's own temperature. It replaces a request of 0.7, but a
    // deliberately low 0.2 is kept, and with no value of its own the request stands.
    EXPECT_EQ(effectiveSamplingTemperature(0.7, 1.0), 1.0);
    EXPECT_EQ(effectiveSamplingTemperature(0.2, 1.0), 0.2);
    EXPECT_EQ(effectiveSamplingTemperature(0.7, std::nullopt), 0.7);
    const auto sampling = mini.profile()->sampling;
    EXPECT_EQ(sampling->temperatureFor(false), 0.7);
    EXPECT_EQ(sampling->temperatureFor(true), 0.9);

    // Tool arguments may come as a string that holds JSON. An object inside is unpacked; an array,
    // broken text or a number gives an empty object, so callers can look up keys without checking
    // the type first.
    EXPECT_EQ(jsonObjectOrEmpty(Json(R"({"q":1})")), (Json{{"q", 1}}));
    EXPECT_EQ(jsonObjectOrEmpty(Json("[1]")), Json::object());
    EXPECT_EQ(jsonObjectOrEmpty(Json("nope")), Json::object());
    EXPECT_EQ(jsonObjectOrEmpty(Json(5)), Json::object());

    // The body is tried as JSON with an "error" field, then as plain trimmed text, and when empty
    // just the status is named. A 404 becomes advice to pull the model.
    EXPECT_STREQ(ollamaErrorFor(500, R"({"error":"boom"})", "m").what(),
                 "Ollama answered 500: boom");
    EXPECT_STREQ(ollamaErrorFor(502, "  gateway  ", "m").what(), "Ollama answered 502: gateway");
    EXPECT_STREQ(ollamaErrorFor(500, "", "m").what(), "Ollama answered 500.");
    EXPECT_STREQ(ollamaErrorFor(404, "", "m").what(),
                 "Ollama has no model called \"m\". Pull it with `ollama pull m`.");

    // A model that lists no capabilities: the body must leave out "think" and "tools" altogether.
    // The window is the fallback of 65536, as no length is known, and the output limit of 100
    // becomes "num_predict".
    OllamaModelInfo plain{"llama3", std::nullopt, std::nullopt, 0, std::nullopt, {}};
    const auto body = ollamaRequestBody(plain, Json::array(), 100, true, 0.7, true, {});
    EXPECT_FALSE(body.contains("think"));
    EXPECT_FALSE(body.contains("tools"));
    EXPECT_EQ(body["options"],
              (Json{{"num_ctx", 65536}, {"temperature", 0.7}, {"num_predict", 100}}));
}

// A new server for each test, so queued replies and recorded requests do not carry over from one
// to the next.
struct OllamaServerTest : ::testing::Test {
    standin::StandinOllama server;

    std::shared_ptr<OllamaAiBridge> bridge(std::string model = "qwen3:8b") {
        OllamaBridgeOptions options;
        // The extra slash is on purpose: the error texts below expect the address without it, so
        // each of these tests also checks that it is trimmed.
        options.baseUrl = server.baseUrl() + "/";
        options.modelName = std::move(model);
        return std::make_shared<OllamaAiBridge>(options);
    }
    // Sets no model id, since the bridge already has its model's name from its options.
    LocalAiGenerateRequest ask(std::string prompt = "What is 2+2?") {
        LocalAiGenerateRequest request;
        request.prompt = std::move(prompt);
        request.maxOutputTokens = 64;
        return request;
    }
};

// The first scripted reply thinks and calls a tool, and the second answers from the result. The
// second request to the server shows what the loop remembered in between.
TEST_F(OllamaServerTest, ToolUsingTurnThroughTheToolLoop) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion", "tools", "thinking"})));
    server.queueChat({200,
                      {standin::ollamaThinkingLine("I should look."),
                       standin::ollamaToolCallLine("lookup", R"({"query":"cats"})"),
                       standin::ollamaDoneLine("stop", 40, 5)}});
    server.queueChat({200,
                      {standin::ollamaContentLine("Cats "), standin::ollamaContentLine("found."),
                       standin::ollamaDoneLine("stop", 12, 2)}});
    auto request = ask();
    request.functionSet = testing::loopTestSet(AiFunctionBudget{});
    const auto run = collectRun(bridge()->generate(request));
    ASSERT_FALSE(run.error) << run.errorText();
    EXPECT_EQ(run.lines({"text", "complete"}),
              (std::vector<std::string>{"text:Cats ", "text:found.", "complete:ok"}));
    const auto requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["tools"][0]["function"]["name"], "lookup");
    // The later request carries the history of the turn: at index 1 the model's own message with
    // its call and its thinking, and at index 2 the tool's answer. The arguments go back as a JSON
    // object, not as a string.
    const Json& messages = requests[1]["messages"];
    EXPECT_EQ(messages[1]["tool_calls"][0]["function"]["arguments"], (Json{{"query", "cats"}}));
    EXPECT_EQ(messages[1]["thinking"], "I should look.");
    EXPECT_EQ(messages[2]["role"], "tool");
    EXPECT_EQ(messages[2]["tool_name"], "lookup");
    const auto& last = std::get<LocalAiToolActivityEvent>(run.events.back());
    // The total adds up the prompt counts from both "done" lines: 40 + 12 = 52.
    EXPECT_EQ(last.activity.message, "Read 52 new prompt tokens");
    EXPECT_NE(last.activity.details.find("2 calls: 40, 12 tokens; loading the model took 3.0 s."),
              std::string::npos)
        << last.activity.details;
}

// Each way to fail leads to its own sentence. The replies are queued right before the request that
// uses them, as the server hands them out in order.
TEST_F(OllamaServerTest, EachFailureHasItsText) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    EXPECT_EQ(collectRun(bridge("missing")->generate(ask())).errorText(),
              "Ollama has no model called \"missing\". Pull it with `ollama pull missing`.");
    server.queueChat({500, {R"({"error":"out of memory"})"}});
    EXPECT_EQ(collectRun(bridge()->generate(ask())).errorText(),
              "Ollama answered 500: out of memory");
    // The status was already 200 when the model failed, so the error arrives as a line of the
    // stream and must still end the turn as a failure.
    server.queueChat({200, {standin::ollamaContentLine("Hi"), R"({"error":"model crashed"})"}});
    EXPECT_EQ(collectRun(bridge()->generate(ask())).errorText(), "Ollama: model crashed");
    EXPECT_EQ(collectRun(bridge()->generate(ask("  "))).errorText(), "The prompt was empty.");

    OllamaBridgeOptions closed;
    // A local port where no server is expected, so the connection itself fails.
    closed.baseUrl = "http://127.0.0.1:9";
    EXPECT_EQ(collectRun(std::make_shared<OllamaAiBridge>(closed)->generate(ask())).errorText(),
              "Ollama is not running at http://127.0.0.1:9. Start it (the Ollama app, or `ollama "
              "serve`) and try again.");
    // Cut off after the server answered: the server runs, its reply did not end.
    server.queueChat({200, {standin::ollamaContentLine("Hi")}, true});
    EXPECT_EQ(
        collectRun(bridge()->generate(ask())).errorText(),
        "The reply from the Ollama server at " + server.baseUrl() + " stopped before its end.");
}

// Something else answering at the address (a proxy's page, another protocol's JSON) is said as
// such, never ended as an empty reply.
TEST_F(OllamaServerTest, AReplyThatIsNotOllamasIsSaidAsSuch) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    const std::string unreadable = "The server at " + server.baseUrl() +
                                   " did not answer as Ollama does. Check that the address is "
                                   "your Ollama server's and try again.";
    // Three ways to be wrong: no JSON at all, JSON that is not an object, and objects of another
    // shape. The last one even ends with a "done" line, so without a check on its first line it
    // would pass for an empty answer.
    const std::vector<std::vector<std::string>> replies = {
        {"<html><body>Bad gateway</body></html>"},
        {"[1, 2, 3]"},
        {R"({"response":"Hi there","done":false})", R"({"done":true})"},
    };
    for (const auto& lines : replies) {
        server.queueChat({200, lines});
        const auto run = collectRun(bridge()->generate(ask()));
        EXPECT_EQ(run.errorText(), unreadable) << lines.front();
        // A turn that failed must not also report itself as complete.
        EXPECT_TRUE(run.lines({"complete"}).empty()) << lines.front();
    }
    // A reply whose only line is its "done" line is Ollama's empty answer, not a failure.
    server.queueChat({200, {standin::ollamaDoneLine()}});
    EXPECT_FALSE(collectRun(bridge()->generate(ask())).error);

    // The model list gets the same treatment: status 200 alone does not make the page an answer.
    server.setTagsReply(std::pair<int, std::string>{200, "<html>Gateway</html>"});
    try {
        runUntilComplete(listOllamaModels(server.baseUrl(), {}, nullptr));
        // Reached only if the call returns instead of throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "an unreadable model list was read";
    } catch (const OllamaException& e) {
        EXPECT_EQ(std::string(e.what()), unreadable);
    }
}

// Something at the address that streams without line breaks (a file, a media stream) is given
// up on once its line passes what any line of Ollama's holds, instead of being read into memory
// for as long as it streams; the next question is answered as usual.
TEST_F(OllamaServerTest, ALineThatNeverEndsIsGivenUpOn) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    OllamaChatScript endless;
    // 64 MiB without a line break, far more than the reader should be willing to collect.
    endless.unendedLineBytes = 64 * 1024 * 1024;
    server.queueChat(endless);
    auto ollama = bridge();
    bool done = false;
    std::exception_ptr error;
    // Listens by hand in order to set a time limit of its own: a reader that never gives up must
    // fail the test, not block it.
    auto subscription = ollama->generate(ask()).listen(
        [](LocalAiStreamEvent) {}, [&](std::exception_ptr e) { error = e; }, [&] { done = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Runs the main loop without blocking and sleeps 2 ms when there was nothing to do, so the
        // deadline is looked at regularly.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
    }
    ASSERT_TRUE(done) << "the reply was still reading the endless line";
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "The server at " + server.baseUrl() +
                                             " did not answer as Ollama does. Check that the "
                                             "address is your Ollama server's and try again.");
    }
    // The same bridge is asked again, so the abandoned reply must not have left it busy. With
    // nothing queued, the server gives its standard "Hello."
    const auto next = collectRun(ollama->generate(ask("And now?")));
    ASSERT_FALSE(next.error) << next.errorText();
    EXPECT_EQ(next.lines({"text"}), (std::vector<std::string>{"text:Hello."}));
}

TEST_F(OllamaServerTest, PicturesReachAVisionModelAndAreRefusedByOthers) {
    server.addModel("llava:7b", 100, showReply(Json::array({"completion", "vision"})));
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    auto request = ask("What is in it?");
    // The bytes spell out words so that their Base64 form is easy to check: "cat" is Y2F0 and
    // "dog" is ZG9n.
    request.images = {{"cat.png", {'c', 'a', 't'}, "image/png"}};
    // An earlier message with a picture and no text. Dropping it as empty would take away what the
    // assistant's "A dog." refers to.
    LocalAiChatMessage earlier{"user", "", std::nullopt, {{"dog.png", {'d', 'o', 'g'}, {}}}};
    request.history = {earlier, {"assistant", "A dog."}};
    const auto run = collectRun(bridge("llava:7b")->generate(request));
    ASSERT_FALSE(run.error) << run.errorText();
    const auto requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 1u);
    const Json& messages = requests[0]["messages"];
    ASSERT_EQ(messages.size(), 3u);  // the picture-only message stays
    EXPECT_EQ(messages[0]["images"], Json::array({"ZG9n"}));
    EXPECT_FALSE(messages[1].contains("images"));
    EXPECT_EQ(messages[2]["content"], "What is in it?");
    EXPECT_EQ(messages[2]["images"], Json::array({"Y2F0"}));

    EXPECT_EQ(collectRun(bridge("qwen3:8b")->generate(request)).errorText(),
              "qwen3:8b cannot read images.");
    EXPECT_EQ(server.chatRequests().size(), 1u);  // nothing was sent
    // With a picture attached an empty prompt is allowed, while the same prompt alone is refused.
    auto onlyPicture = request;
    onlyPicture.prompt = "";
    onlyPicture.history.clear();
    EXPECT_FALSE(collectRun(bridge("llava:7b")->generate(onlyPicture)).error);
}

TEST_F(OllamaServerTest, SlowDetailsReadAsNotRunning) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    // Longer than the bridge waits for the model details, so it gives up and reports the server as
    // not running, although it would have answered in the end.
    server.setShowDelay(std::chrono::milliseconds(4500));
    EXPECT_EQ(collectRun(bridge()->generate(ask())).errorText(),
              "Ollama is not running at " + server.baseUrl() +
                  ". Start it (the Ollama app, or `ollama serve`) and try again.");
}

// Stopping is the user's own wish, so the stream has to close without an error and also without an
// event that calls the reply complete.
TEST_F(OllamaServerTest, StopMidStreamEndsQuietly) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    std::vector<std::string> lines;
    // 50 words, 20 ms apart, last about a second, which leaves plenty of the reply unsent when the
    // stop comes at the third event.
    for (int i = 0; i < 50; ++i) {
        lines.push_back(standin::ollamaContentLine("word "));
    }
    lines.push_back(standin::ollamaDoneLine());
    server.queueChat({200, lines, false, std::chrono::milliseconds(20)});
    auto ollama = bridge();
    auto stream = ollama->generate(ask());
    std::vector<std::string> seen;
    bool done = false;
    std::exception_ptr error;
    auto subscription = stream.listen(
        [&](LocalAiStreamEvent event) {
            seen.push_back(testing::describeEvent(event));
            if (seen.size() == 3) {
                // Started without waiting, since this runs inside the stream's own callback. The
                // exact comparison with 3 makes it happen once.
                spawn(ollama->stop());
            }
        },
        [&](std::exception_ptr e) { error = e; }, [&] { done = true; });
    for (int i = 0; i < 2000 && !done; ++i) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
    }
    EXPECT_TRUE(done) << ::testing::PrintToString(seen);
    EXPECT_FALSE(error);
    // Some events may still arrive after the stop, so the bound is loose, but far below the 50
    // that were scripted.
    EXPECT_LT(seen.size(), 10u);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const std::string& line) { return line.starts_with("complete"); }));
}

// The same model id is tried without an endpoint and then with one. The part after the first
// colon, "qwen3:8b", is the name on the server and keeps its own colon.
TEST_F(OllamaServerTest, SelectionReachesTheServerOnlyWithAnEndpoint) {
    server.addModel("qwen3:8b", 100, showReply(Json::array({"completion"})));
    LocalAiServiceSources sources;
    sources.ollamaBridge = ollamaBridgeSource(std::nullopt);
    auto service = localAiServiceForModel("ollama:qwen3:8b", {}, sources);
    // Without an endpoint the explanation comes as a status event at the front of an ordinary
    // stream.
    EXPECT_EQ(collectRun(service->generate(ask())).lines().front(),
              "status:Models on your own server are not available in this build. Select another "
              "model.");
    sources.ollamaBridge = ollamaBridgeSource(server.baseUrl());
    service = localAiServiceForModel("ollama:qwen3:8b", {}, sources);
    const auto run = collectRun(service->generate(ask()));
    EXPECT_EQ(run.lines({"text"}), std::vector<std::string>{"text:Hello."})
        << run.errorText() << ::testing::PrintToString(run.lines());
    // Exactly one request in total: the attempt without an endpoint never got as far as the
    // server.
    EXPECT_TRUE(server.chatRequests().size() == 1);
}

// The variable wins over the stored preference, blank text counts as no endpoint, and a trailing
// slash is trimmed in both. It is cleared first so that a value from the developer's shell cannot
// decide the result, and again at the end for the tests that follow.
TEST(OllamaEndpoint, EnvironmentThenPreference) {
    ::unsetenv("KESTROVA_OLLAMA_URL");
    EXPECT_FALSE(ollamaEndpoint(std::nullopt));
    EXPECT_FALSE(ollamaEndpoint("  "));
    EXPECT_EQ(ollamaEndpoint("http://127.0.0.1:11434/"), "http://127.0.0.1:11434");
    ::setenv("KESTROVA_OLLAMA_URL", "http://127.0.0.1:5/", 1);
    EXPECT_EQ(ollamaEndpoint("http://x"), "http://127.0.0.1:5");
    ::unsetenv("KESTROVA_OLLAMA_URL");
}

}  // namespace
}  // namespace kestrova::ai
