// One message of the conversation: header with time and status word, the reasoning disclosure,
// image thumbnails, the text (plain for the user, the reply body otherwise), food cards, the
// review lines, note drafts, and the actions (copy, edit, retry, reply details). Keyed by its
// message id, so what the user opened or typed here survives new data for the same message.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/chat/logic/ai_chat_conversation_format.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/widgets/ai_chat_conversation_hooks.h"

namespace kestrova::ai {

class AiReasoningDisclosure;
class AiChatMessageEditor;
class AiReviewNoticeLine;
class AiReviewReflectingLine;

struct AiChatBubbleInputs {
    std::int64_t messageId = 0;
    std::string displayText{};
    // The stored content's size and the row's version: with the change time, what tells that a
    // row was rewritten (the time has whole seconds; a draft marked in the reply's second still
    // bumps the version).
    std::size_t storedSize = 0;
    std::int64_t version = 0;
    std::string role{};
    std::string status{};
    AiReplyFigures figures{};
    DateTime time{};
    // Shared, so a bubble's new inputs neither copy nor compare image bytes: a new list is a new
    // pointer.
    std::shared_ptr<const std::vector<AiIngestedAttachment>> attachments{};
    std::optional<std::string> reasoningJson{};
    std::optional<std::string> cardsJson{};
    bool canEdit = false;
    bool canRetry = false;
    bool actionsEnabled = false;
    bool hasLaterMessages = false;
    std::optional<AiReviewRunning> review{};
};

// What a bubble shows besides the row itself, worked out anew on every change of the list.
struct AiChatBubbleFlags {
    bool canEdit = false;
    bool canRetry = false;
    bool actionsEnabled = false;
    bool hasLaterMessages = false;
    std::optional<AiReviewRunning> review{};
};

// What a bubble asks of the conversation.
struct AiChatBubbleActions {
    // Restart from this message with the edited text; `accepted` runs once the rows were
    // rewritten.
    std::function<void(std::int64_t messageId, std::string text, std::function<void()> accepted)>
        edit;
    std::function<void(std::int64_t messageId)> retry;
    std::function<void(Gtk::Widget& from, const AiIngestedAttachment& image)> showImage;
};

class AiChatMessageBubble : public Gtk::Box {
  public:
    AiChatMessageBubble(const AiChatViewCallbacks& callbacks, const AiChatConversationHooks& hooks,
                        AiChatBubbleActions actions);
    ~AiChatMessageBubble() override;

    void setInputs(AiChatBubbleInputs inputs);
    // The same row with new flags (no text or attachments to compare).
    void setFlags(const AiChatBubbleFlags& flags);
    bool built() const { return built_; }
    const AiChatBubbleInputs& inputs() const { return inputs_; }

    // What the user sees and reaches (for tests and for the list).
    std::string timeText() const { return time_.get_text(); }
    std::string statusWord() const { return status_.get_text(); }
    std::string bodyText() const { return bodyText_; }
    bool editing() const { return editor_ != nullptr; }
    AiChatMessageEditor* editor() { return editor_.get(); }
    Gtk::Button& copyButton() { return copy_; }
    Gtk::Button& editButton() { return edit_; }
    Gtk::Button& retryButton() { return retry_; }
    Gtk::ToggleButton& detailsButton() { return details_; }
    std::vector<std::string> detailLines() const { return detailLines_; }
    bool detailsExpanded() const { return detailsExpanded_; }
    AiReasoningDisclosure* disclosure() { return disclosure_.get(); }
    std::size_t thumbnailCount() const { return thumbnails_.size(); }
    Gtk::Widget* thumbnailWidget(std::size_t i) const {
        return i < thumbnails_.size() ? thumbnails_[i].get() : nullptr;
    }
    std::size_t foodCardCount() const { return foodCards_.size(); }
    std::size_t draftCardCount() const { return draftCards_.size(); }
    // The reflecting line while a review runs (none once it is leaving).
    AiReviewReflectingLine* reflectingLine() { return shownReview_ ? reflecting_.get() : nullptr; }
    AiReviewNoticeLine* savedReviewNotice() { return savedReview_.get(); }
    Gtk::Widget* body() { return body_.get(); }

    void startEditing();
    void stopEditing();

  private:
    void refreshHeader();
    void refreshReasoning(bool changed);
    void refreshThumbnails(bool changed);
    void refreshBody(bool changed);
    void refreshFoods(bool changed);
    void refreshReview(bool reasoningChanged);
    void refreshDrafts(bool changed);
    void refreshActions();
    void copyText();
    void dropHiddenReflecting();
    const std::vector<AiIngestedAttachment>& attachments() const;

    const AiChatViewCallbacks& callbacks_;
    const AiChatConversationHooks& hooks_;
    AiChatBubbleActions actions_;
    AiChatBubbleInputs inputs_;
    const std::vector<AiIngestedAttachment> noAttachments_;
    bool built_ = false;
    bool detailsExpanded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label time_;
    Gtk::Label status_;
    Gtk::Box reasoningSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<AiReasoningDisclosure> disclosure_;
    Gtk::FlowBox thumbs_;
    std::vector<std::unique_ptr<Gtk::Widget>> thumbnails_;
    Gtk::Box bodySlot_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<Gtk::Widget> body_;
    std::string bodyText_;
    std::unique_ptr<AiChatMessageEditor> editor_;
    Gtk::Box foods_{Gtk::ORIENTATION_VERTICAL, 10};
    std::vector<std::unique_ptr<Gtk::Widget>> foodCards_;
    Gtk::Box reviewSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<AiReviewNoticeLine> savedReview_;
    Gtk::Revealer reflectingReveal_;
    std::unique_ptr<AiReviewReflectingLine> reflecting_;
    std::optional<AiReviewRunning> shownReview_;
    Gtk::Box drafts_{Gtk::ORIENTATION_VERTICAL, 10};
    std::vector<std::unique_ptr<Gtk::Widget>> draftCards_;
    Gtk::Box actionRow_{Gtk::ORIENTATION_HORIZONTAL, 2};
    Gtk::Button copy_;
    Gtk::Button edit_;
    Gtk::Button retry_;
    Gtk::ToggleButton details_;
    Gtk::Revealer detailsReveal_;
    Gtk::Box detailsBox_{Gtk::ORIENTATION_VERTICAL, 0};
    std::vector<std::string> detailLines_;
};

}  // namespace kestrova::ai
