// The rig of the conversation view's tests: the session fixture's controller over an in-memory
// database, a window of the UI harness, key presses and a fixture conversation that holds every
// status, an image, a draft and a reply still streaming.
#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ai_chat/session_fixture.h"
#include "features/ai/chat/widgets/ai_chat_conversation_view.h"
#include "support/test_paths.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai::testing {

void pressKey(Gtk::Widget& target, guint keyval, guint state = 0);
std::vector<std::uint8_t> pngBytes(int width, int height, guint32 rgba);

class ConversationUi : public SessionTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::int64_t insert(std::string role, std::string content, std::string status,
                        std::string attachmentsJson = "[]");
    void finish(std::int64_t id, std::string content, std::string status,
                db::AiChatMessageUpdate extra = {});
    // Lets watched queries and redraws through until `done` holds.
    bool until(const std::function<bool()>& done);
    void shoot(Gtk::Widget& widget, const std::string& name, int width, int height);

    // The hooks over this rig's task session and thinking text, at a fixed clock.
    AiChatConversationHooks hooks();
    // A conversation of every kind of row, ending with a reply that streams (held open).
    void plantFixture();

    std::unique_ptr<kestrova::testing::UiHarness> harness;
    std::shared_ptr<AiChatSessionController> controller;
    std::string conversation;
    AiChatViewCallbacks callbacks;
    std::vector<std::string> opened;
    std::optional<AiTaskSession> taskSession;
    std::string thinking;
    std::int64_t streamingId = 0;
    std::int64_t errorId = 0;
    std::int64_t imageUserId = 0;
    std::int64_t draftReplyId = 0;
    std::int64_t firstReplyId = 0;
    DateTime now = DateTime::utcFrom(2026, 3, 10, 12, 0, 42);
};

}  // namespace kestrova::ai::testing
