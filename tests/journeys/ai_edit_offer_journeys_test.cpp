// A change the assistant proposes to a note reaches the note only when the user accepts it: their
// own Ollama server's model calls propose_edit on a note, the chat offers the change with
// "Apply", the note is unchanged until then, and after "Apply" the note holds the new line, on
// screen once opened and stored, and the words typed next follow it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

// A namespace of its own: the journeys build as one unit, beside other files' helpers.
namespace kestrova::journeys::ai_edit_offer {
namespace {

using Json = nlohmann::json;

constexpr const char* kModel = "llama3.2:3b";

std::string bodyOf(const JourneyApp& app) {
    return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 31").value_or("(gone)");
}

TEST(AiEditOfferJourney, AProposedChangeReachesTheNoteOnlyWhenApplied) {
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel(
        kModel, 2000000000,
        {{"details", {{"parameter_size", "3.2B"}, {"quantization_level", "Q4_K_M"}}},
         {"model_info", {{"general.architecture", "llama"}, {"llama.context_length", 8192}}},
         {"capabilities", Json::array({"completion", "tools"})}});
    JourneyOptions options;
    const std::string t = nowSeconds();
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (31, 'Groceries', 'Milk', 'markdown', 'Milk', "
        "'Milk', " +
        t + ", " + t + ")"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();

    // The notes are needed; the model proposes the line, then says so.
    server->queueChat({.lines = {standin::ollamaContentLine("yes"), standin::ollamaDoneLine()}});
    server->queueChat({.lines = {standin::ollamaToolCallLine("propose_edit", {{"path", "Groceries"},
                                                                              {"command", "append"},
                                                                              {"text", "Eggs"}}),
                                 standin::ollamaDoneLine()}});
    server->queueChat({.lines = {standin::ollamaContentLine("I proposed adding eggs."),
                                 standin::ollamaDoneLine()}});
    send(app, "Add eggs to my groceries");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    GtkWidget* apply = app.waitForText("Apply", 20s);
    ASSERT_NE(apply, nullptr) << "no offer of the change; reply: " << lastReply(app).content
                              << "; requests " << server->chatRequests().size()
                              << app.describeShown();
    EXPECT_EQ(bodyOf(app), "Milk") << "the change reached the note before it was applied";

    app.click(apply);
    EXPECT_TRUE(app.waitFor(
        [&] {
            const std::string body = bodyOf(app);
            return body.find("Milk") != std::string::npos && body.find("Eggs") != std::string::npos;
        },
        20s))
        << bodyOf(app) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Apply") == nullptr; }, 10s))
        << "the applied offer is still offered" << app.describeShown();

    // The note opened shows the new line, and the words typed next follow it.
    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] {
        return app.find([](GtkWidget* w) { return GTK_IS_ENTRY(w) && gtk_widget_has_focus(w); }) !=
               nullptr;
    })) << app.describeShown();
    app.type("Groceries");
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] {
        return showsOpenNote(app, "Groceries") &&
               textOfView(noteTextView(app)).find("Eggs") != std::string::npos;
    })) << textOfView(noteTextView(app))
        << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(noteTextView(app))) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.keys({GDK_KEY_Return});
    app.type("Bread");
    EXPECT_TRUE(app.waitFor(
        [&] {
            const std::string body = bodyOf(app);
            const auto eggs = body.find("Eggs");
            return body.starts_with("Milk") && eggs != std::string::npos &&
                   body.find("Bread", eggs) != std::string::npos;
        },
        20s))
        << bodyOf(app);
}

}  // namespace
}  // namespace kestrova::journeys::ai_edit_offer
