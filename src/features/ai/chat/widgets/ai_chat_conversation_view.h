// The open conversation of the chat panel: its stored messages as bubbles, oldest first, with the
// working card of a running reply standing where that reply is, or a greeting while the chat is
// empty. It follows the panel's active controller and stays at the newest message while the user
// is within 24 px of the end.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/widgets/max_width_box.h"
#include "features/ai/chat/widgets/ai_chat_conversation_hooks.h"
#include "features/ai/chat/widgets/ai_chat_message_bubble.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"
#include "features/ai/chat/widgets/ai_working_card.h"

namespace kestrova::ai {

class AiChatConversationStyle;

class AiChatConversationView : public AiChatControllerView {
  public:
    static constexpr int kReadingWidth = 880;

    AiChatConversationView(AiChatViewCallbacks callbacks, AiChatConversationHooks hooks = {});
    ~AiChatConversationView() override;

    Gtk::Widget& widget() override { return root_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override;
    // Reads the controller and the hooks again (the panel calls it when the task session or the
    // thinking text changed; the controller's own changes arrive by themselves).
    void refresh();

    // What is on screen, in order: a bubble per message and the working card where it stands.
    std::vector<Gtk::Widget*> rows() const;
    AiChatMessageBubble* bubble(std::int64_t messageId) const;
    AiWorkingCard& workingCard() { return workingCard_; }
    bool showsEmptyState() const { return stack_.get_visible_child_name() == "empty"; }
    std::string emptyText() const { return empty_.get_text(); }
    Gtk::ScrolledWindow& scroller() { return scroll_; }
    bool followingLatest() const { return followLatest_; }
    Gtk::Dialog* picture() const { return picture_.get(); }

  private:
    void showImage(Gtk::Widget& from, const AiIngestedAttachment& image);

    AiChatViewCallbacks callbacks_;
    AiChatConversationHooks hooks_;
    std::shared_ptr<AiChatSessionController> controller_;
    int listener_ = 0;
    std::map<std::string, bool> reasoningExpanded_;
    std::unique_ptr<AiChatConversationStyle> style_;

    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Stack stack_;
    Gtk::Label empty_;
    Gtk::ScrolledWindow scroll_;
    // A reading column: wide windows keep lines to a readable length, centred.
    design::MaxWidthBox list_{kReadingWidth, 12};
    std::map<std::int64_t, std::unique_ptr<AiChatMessageBubble>> bubbles_;
    // Each message's attachments, decoded again only when its column text changes.
    struct AttachmentsEntry {
        std::string json;
        std::shared_ptr<const std::vector<AiIngestedAttachment>> list;
    };
    std::map<std::int64_t, AttachmentsEntry> attachments_;
    AiWorkingCard workingCard_;
    bool followLatest_ = true;
    double seenUpper_ = 0;
    double seenPage_ = 0;
    // The conversation whose reading position the scroller shows, and the offset still to be
    // reached while its rows are laid out.
    std::optional<std::string> shownId_;
    std::optional<double> restoreTo_;
    bool restoring_ = false;
    void followConversation();
    void restoreStep();
    std::unique_ptr<Gtk::Dialog> picture_;
    sigc::connection pictureClose_;
    // The place taken again once the list is back on screen (after the recent chats).
    sigc::connection reshow_;
    void takePlaceAgain();
    void queuePlaceAgain();
};

std::unique_ptr<AiChatControllerView> makeAiChatConversationView(
    const AiChatViewCallbacks& callbacks);
std::unique_ptr<AiChatControllerView> makeAiChatConversationView(
    const AiChatViewCallbacks& callbacks, AiChatConversationHooks hooks);

}  // namespace kestrova::ai
