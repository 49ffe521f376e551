/*
 * Shows the active controller's messages as a scrolling column and keeps the reading position
 * steady while rows change height. What is on screen comes from refresh(), which runs on
 * controller changes and outside calls and matches the rows against bubbles kept by message id.
 * The position rests on three shared members: followLatest_ pins the list to its end, restoreTo_
 * holds an offset still to be reached, and restoring_ marks moves the view makes itself. The
 * adjustment's signals drive them: a new extent applies the position again, a value change records
 * the user's move, and an idle pass puts the list back after it is mapped.
 */
#include "features/ai/chat/widgets/ai_chat_conversation_view.h"

#include <glibmm/main.h>

#include <set>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"
#include "features/ai/chat/logic/ai_chat_conversation_rows.h"
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"
#include "features/ai/chat/widgets/ai_chat_conversation_style.h"
#include "features/ai/chat/widgets/ai_food_card.h"
#include "features/nutrition/nutrition_food_card.h"

namespace kestrova::ai {

namespace {

constexpr double kFollowSlack = 24;

}  // namespace

// The card's clock is read from the member hooks_, not the parameter, which has been moved from by
// then. This relies on hooks_ being declared before workingCard_ in the class, since members are
// initialised in declaration order.
AiChatConversationView::AiChatConversationView(AiChatViewCallbacks callbacks,
                                               AiChatConversationHooks hooks)
    : callbacks_(std::move(callbacks)),
      hooks_(std::move(hooks)),
      style_(std::make_unique<AiChatConversationStyle>()),
      workingCard_(hooks_.clock) {
    if (!hooks_.foodCard) {
        // A reply's food cards as the nutrition tool stored them.
        hooks_.foodCard = [](const nutrition::NutritionFoodCard& food,
                             const AiChatViewCallbacks& callbacks) -> std::unique_ptr<Gtk::Widget> {
            return makeAiFoodCard(food, callbacks.openLink);
        };
    }
    root_.get_style_context()->add_class("kv-chat-conversation");
    empty_.get_style_context()->add_class("kv-chat-empty");
    empty_.set_line_wrap(true);
    empty_.set_justify(Gtk::JUSTIFY_CENTER);
    empty_.set_halign(Gtk::ALIGN_CENTER);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    list_.set_margin_start(12);
    list_.set_margin_end(12);
    list_.set_margin_top(12);
    list_.set_margin_bottom(12);
    list_.set_valign(Gtk::ALIGN_START);
    list_.set_halign(Gtk::ALIGN_CENTER);
    // With no horizontal scrolling the scroller asks for at least the list's minimum width instead
    // of letting rows run off sideways.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(list_);
    stack_.add(empty_, "empty");
    stack_.add(scroll_, "list");
    stack_.set_vexpand(true);
    root_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    root_.show_all();

    // Stay at the newest message while the user is near the end; leave them where they are when
    // they scrolled up to read. Only a move of the user's (the extent unchanged) decides which;
    // a move that a new extent forces (a clamp while rows are laid out) does not.
    const auto adjustment = scroll_.get_vadjustment();
    // Runs when the content height or the page height changes. Recording both first marks the new
    // extent as seen, after which value changes count as the user's again. A pending restore goes
    // before following the end.
    const auto stick = [this, adjustment] {
        seenUpper_ = adjustment->get_upper();
        seenPage_ = adjustment->get_page_size();
        if (restoreTo_) {
            restoreStep();
        } else if (followLatest_) {
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        }
    };
    adjustment->property_upper().signal_changed().connect(stick);
    scroll_.signal_map().connect([this] { queuePlaceAgain(); });
    // The user's own wheel or touchpad ends a restore still under way.
    scroll_.signal_scroll_event().connect(
        [this](GdkEventScroll*) {
            // This handler runs before GTK's own, so the restore is dropped before the wheel moves
            // the value; returning false lets the scroller then handle the event.
            restoreTo_.reset();
            return false;
        },
        false);
    adjustment->property_page_size().signal_changed().connect(stick);
    adjustment->signal_value_changed().connect([this, adjustment] {
        // Example: the extent seen was 2000 with a page of 400 and the list at 1500; rows shrink
        // it to 1200 and GTK pulls the value to 800. That is exactly the new end, so without this
        // return the view would start following the newest message though the user had scrolled
        // up.
        if (adjustment->get_upper() != seenUpper_ || adjustment->get_page_size() != seenPage_) {
            return;
        }
        // Off screen (the recent chats over it) GTK puts the list back at its top: no move of
        // the user's, and no place to remember.
        if (!scroll_.get_mapped()) {
            return;
        }
        // set_value emits this signal before it returns, so the flag raised around it is still up
        // here. Without the return a restore step that moved the list would queue another pass for
        // itself.
        if (restoring_) {
            return;
        }
        // A restore under way holds until the rows reach its place or the user scrolls: a move
        // GTK makes meanwhile (the rebuilt rows put the list at its top) is taken back.
        if (restoreTo_) {
            queuePlaceAgain();
            return;
        }
        const double end = adjustment->get_upper() - adjustment->get_page_size();
        // With an extent of 1000 and a page of 400 the end is 600: at 580 the gap is 20 and the
        // view follows, at 570 it is 30 and the view stays put.
        followLatest_ = end - adjustment->get_value() <= kFollowSlack;
        restoreTo_.reset();  // the user's own move wins over a restore still under way
        // Kept per conversation: the newest message is no position to remember.
        if (hooks_.scrollOffsets && shownId_) {
            if (followLatest_) {
                hooks_.scrollOffsets->forget(shownId_);
            } else {
                hooks_.scrollOffsets->remember(shownId_, adjustment->get_value());
            }
        }
    });
    refresh();
}

AiChatConversationView::~AiChatConversationView() {
    // Both idle callbacks capture this, and the shared controller may outlive the view, so the
    // callbacks and the listener are all taken away here.
    pictureClose_.disconnect();
    reshow_.disconnect();
    if (controller_ && listener_ != 0) {
        controller_->removeListener(listener_);
    }
}

// Moves the listener from the old controller to the new one; a listener_ of 0 means none is
// registered. Passing the controller already in use changes nothing, so the reading position is
// kept. Null is accepted and leaves the view without messages.
void AiChatConversationView::setController(std::shared_ptr<AiChatSessionController> controller) {
    if (controller == controller_) {
        return;
    }
    if (controller_ && listener_ != 0) {
        controller_->removeListener(listener_);
    }
    listener_ = 0;
    controller_ = std::move(controller);
    if (controller_) {
        listener_ = controller_->addListener([this] { refresh(); });
    }
    // Set before refresh(), because followConversation may turn it off again for a conversation
    // with a saved offset. Set afterwards, it would send the queued pass to the end instead of to
    // that offset.
    followLatest_ = true;
    refresh();
}

void AiChatConversationView::followConversation() {
    // An empty id counts as no id, so both stand for a chat that cannot have a saved position
    // under its own name. Nothing is reset while the id stays the same, which matters because this
    // runs on each refresh and would otherwise undo the user's scrolling.
    std::optional<std::string> id = controller_ ? controller_->conversationId() : std::nullopt;
    if (id && id->empty()) {
        id.reset();
    }
    if (id == shownId_) {
        return;
    }
    shownId_ = std::move(id);
    restoreTo_.reset();
    // Following the end is the default for a newly shown conversation; only a saved offset
    // replaces it.
    followLatest_ = true;
    if (hooks_.scrollOffsets) {
        if (const auto saved = hooks_.scrollOffsets->offsetOf(shownId_)) {
            followLatest_ = false;
            restoreTo_ = *saved;
            queuePlaceAgain();  // the rows may already be as tall: no new extent would come
        }
    }
}

// Back on screen: the newest message while following it, else the place remembered for the
// conversation.
void AiChatConversationView::queuePlaceAgain() {
    // A pass already queued will read the state as it is when it runs, so several requests in one
    // turn need only one.
    if (reshow_.connected()) {
        return;
    }
    reshow_ = Glib::signal_idle().connect([this] {
        takePlaceAgain();
        // Returning false removes the idle source, which leaves reshow_ unconnected and lets a
        // later request queue a new pass.
        return false;
    });
}

void AiChatConversationView::takePlaceAgain() {
    const auto adjustment = scroll_.get_vadjustment();
    if (followLatest_) {
        // The flag keeps the value handler from taking this move for the user's.
        restoring_ = true;
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        restoring_ = false;
        return;
    }
    // A restore that reached its place has cleared restoreTo_, so after a remap the offset is
    // looked up again.
    if (!restoreTo_ && hooks_.scrollOffsets) {
        restoreTo_ = hooks_.scrollOffsets->offsetOf(shownId_);
    }
    if (restoreTo_) {
        restoreStep();
    }
}

// The saved offset once the rows reach it (clamped meanwhile to what is laid out).
void AiChatConversationView::restoreStep() {
    const auto adjustment = scroll_.get_vadjustment();
    // Rows shorter than the page give a negative difference, and the list then belongs at 0.
    const double max = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
    restoring_ = true;
    adjustment->set_value(std::min(*restoreTo_, max));
    restoring_ = false;
    // Example: with 900 saved, an extent of 1000 and a page of 400, the list goes to 600 and the
    // restore stays pending; when the extent grows to 1500 the limit is 1100, the list goes to 900
    // and the restore ends. The half pixel accepts an offset that misses the limit by rounding.
    if (*restoreTo_ <= max + 0.5) {
        restoreTo_.reset();
    }
}

// Works out the rows, updates or reuses a bubble for each message, drops bubbles left over and
// then puts the widgets in order. followConversation comes first so that the height changes made
// below already meet the right follow or restore state.
void AiChatConversationView::refresh() {
    followConversation();
    // A named empty list for the reference below to bind to when there is no controller; it has to
    // live as long as messages is used.
    const std::vector<db::AiChatMessage> none;
    const std::vector<db::AiChatMessage>& messages = controller_ ? controller_->messages() : none;
    std::optional<AiTaskSession> session;
    if (controller_ && hooks_.taskSession) {
        session = hooks_.taskSession(*controller_);
        // A chat without a conversation id is known by its session key. A task that belongs to
        // another chat is dropped, so its card does not appear in this one.
        const std::string owner = controller_->conversationId().value_or(controller_->sessionKey());
        if (session && session->sourceSessionId != owner) {
            session.reset();
        }
    }
    const bool cardShown = session && session->state != AiTaskState::done;
    const auto streamingId = controller_ ? controller_->streamingMessageId() : std::nullopt;
    const std::vector<AiConversationRow> rows = conversationRows(messages, cardShown, streamingId);

    if (rows.empty()) {
        const auto greeting = hooks_.festiveGreeting ? hooks_.festiveGreeting() : std::nullopt;
        empty_.set_text(greeting ? *greeting : "Start a conversation");
        stack_.set_visible_child("empty");
    } else {
        stack_.set_visible_child("list");
    }

    std::optional<AiLiveReply> live;
    if (controller_ && controller_->streamingReply()) {
        live = AiLiveReply{controller_->streamingReply()->messageId,
                           controller_->streamingReply()->text};
    }
    const bool actionsEnabled = controller_ && controller_->isIdle();
    std::set<std::int64_t> shown;
    std::vector<Gtk::Widget*> order;
    for (const AiConversationRow& row : rows) {
        if (row.workingCard) {
            const std::string key = controller_->sessionKey();
            AiWorkingCardInputs inputs;
            inputs.session = session;
            inputs.thinkingText = hooks_.thinkingText ? hooks_.thinkingText(*controller_) : "";
            // A key not seen before is created as false, so the reasoning starts folded. Keeping
            // the flag per session key lets a chat find its own state again after another was
            // shown.
            inputs.reasoningExpanded = reasoningExpanded_[key];
            inputs.toggleReasoning = [this, key] {
                reasoningExpanded_[key] = !reasoningExpanded_[key];
                refresh();
            };
            inputs.festive = hooks_.festive ? hooks_.festive() : AiChatFestiveFacts{};
            workingCard_.update(std::move(inputs));
            order.push_back(&workingCard_);
            continue;
        }
        const db::AiChatMessage& message = messages[row.messageIndex];
        shown.insert(message.id);
        // A new id gets an empty slot, filled just below. The map owns the bubbles through
        // pointers, so the addresses put in order stay valid while more are added.
        auto& bubble = bubbles_[message.id];
        if (!bubble) {
            AiChatBubbleActions actions;
            actions.edit = [this](std::int64_t id, std::string text,
                                  std::function<void()> accepted) {
                // The controller is read when the action is used, not when the bubble is made, so
                // the restart goes to the one in force then.
                if (controller_) {
                    spawn(controller_->restartFrom(id, std::move(text), std::move(accepted)),
                          "restart from an edited message");
                }
            };
            actions.retry = [this](std::int64_t id) {
                if (controller_) {
                    spawn(controller_->restartFrom(id), "retry a reply");
                }
            };
            actions.showImage = [this](Gtk::Widget& from, const AiIngestedAttachment& image) {
                showImage(from, image);
            };
            bubble = std::make_unique<AiChatMessageBubble>(callbacks_, hooks_, std::move(actions));
        }
        AiChatBubbleFlags flags;
        flags.canEdit = message.role == "user";
        flags.canRetry = messageOffersRetry(messages, row.messageIndex);
        flags.actionsEnabled = actionsEnabled;
        // For the fourth of five messages, within the limit, 4 < 5 holds; for the fifth, 5 < 5
        // does not. Because the count is capped, the last message inside the limit has none after
        // it even when the list goes on.
        flags.hasLaterMessages =
            row.messageIndex + 1 < std::min(messages.size(), kConversationMessageLimit);
        if (message.role == "assistant" && hooks_.reviewRunning) {
            flags.review = hooks_.reviewRunning(message.id);
        }
        // A row the database has not rewritten since (same change time, version, status and size)
        // keeps its text and attachments: only the flags are new. The streaming row always reads
        // its live text.
        const AiChatBubbleInputs& shownInputs = bubble->inputs();
        // Both tests are needed: a message stored as streaming that is not the controller's
        // current reply has no live text and may be reused like the others.
        const bool streamingRow = message.status == "streaming" && streamingId == message.id;
        if (bubble->built() && !streamingRow && shownInputs.messageId == message.id &&
            shownInputs.time == message.updatedAt && shownInputs.status == message.status &&
            shownInputs.storedSize == message.content.size() &&
            shownInputs.version == message.version) {
            bubble->setFlags(flags);
            order.push_back(bubble.get());
            continue;
        }
        AiChatBubbleInputs inputs;
        inputs.messageId = message.id;
        inputs.displayText = messageDisplayText(message, streamingId, live);
        inputs.storedSize = message.content.size();
        inputs.version = message.version;
        inputs.role = message.role;
        inputs.status = message.status;
        inputs.figures = {message.readTokenCount, message.readDurationMs,
                          message.generatedTokenCount, message.generationDurationMs};
        inputs.time = message.updatedAt;
        AttachmentsEntry& entry = attachments_[message.id];
        // A new entry has no list yet and is decoded once; after that the bubble shares the cached
        // list until the column text differs.
        if (!entry.list || entry.json != message.attachmentsJson) {
            entry.json = message.attachmentsJson;
            entry.list = std::make_shared<const std::vector<AiIngestedAttachment>>(
                controller_->attachmentsOf(message));
        }
        inputs.attachments = entry.list;
        inputs.reasoningJson = message.reasoningJson;
        inputs.cardsJson = message.cardsJson;
        inputs.canEdit = flags.canEdit;
        inputs.canRetry = flags.canRetry;
        inputs.actionsEnabled = flags.actionsEnabled;
        inputs.hasLaterMessages = flags.hasLaterMessages;
        inputs.review = flags.review;
        bubble->setInputs(std::move(inputs));
        order.push_back(bubble.get());
    }
    if (!cardShown) {
        // Empty inputs take the ended task and its toggle callback away from the card before it
        // leaves the list.
        workingCard_.update({});
    }
    // Bubbles of messages that left the list go; the rest take their places in order.
    for (auto it = bubbles_.begin(); it != bubbles_.end();) {
        // The bubble leaves the list before erase destroys it, and its id is used for the
        // attachments while the iterator is still valid.
        if (!shown.contains(it->first)) {
            list_.remove(*it->second);
            attachments_.erase(it->first);
            it = bubbles_.erase(it);
        } else {
            ++it;
        }
    }
    if (!cardShown && workingCard_.get_parent() == &list_) {
        list_.remove(workingCard_);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        Gtk::Widget* widget = order[i];
        if (widget->get_parent() != &list_) {
            list_.pack_start(*widget, Gtk::PACK_SHRINK);
            if (widget != &workingCard_) {
                widget->show();
            }
        }
        // Leftover widgets are already gone and places are filled from the front, so after step i
        // the first i + 1 children match order.
        list_.reorder_child(*widget, static_cast<int>(i));
    }
}

std::vector<Gtk::Widget*> AiChatConversationView::rows() const {
    std::vector<Gtk::Widget*> out;
    // The const form of get_children gives const widgets, while callers get ones they can change.
    for (Gtk::Widget* child : const_cast<design::MaxWidthBox&>(list_).get_children()) {
        out.push_back(child);
    }
    return out;
}

// The pointer is borrowed: it is null for an id without a bubble, and a later refresh() destroys
// the bubble once its message has left the list.
AiChatMessageBubble* AiChatConversationView::bubble(std::int64_t messageId) const {
    const auto it = bubbles_.find(messageId);
    return it == bubbles_.end() ? nullptr : it->second.get();
}

void AiChatConversationView::showImage(Gtk::Widget& from, const AiIngestedAttachment& image) {
    // An attachment without bytes opens nothing. A showImage hook takes the place of the built-in
    // dialog; without one, picture_ owns the dialog until its response.
    if (!image.bytes) {
        return;
    }
    if (hooks_.showImage) {
        hooks_.showImage(from, image.label, *image.bytes);
        return;
    }
    picture_ = makeAttachmentPicture(from, image.label, *image.bytes);
    picture_->signal_response().connect([this](int) {
        // After the response handler: the dialog cannot go while its own signal runs.
        pictureClose_ = Glib::signal_idle().connect([this] {
            picture_.reset();
            return false;
        });
    });
}

// Without hooks the view has no task session, so the working card does not show, and food cards
// use the constructor's default.
std::unique_ptr<AiChatControllerView> makeAiChatConversationView(
    const AiChatViewCallbacks& callbacks) {
    return std::make_unique<AiChatConversationView>(callbacks);
}

std::unique_ptr<AiChatControllerView> makeAiChatConversationView(
    const AiChatViewCallbacks& callbacks, AiChatConversationHooks hooks) {
    return std::make_unique<AiChatConversationView>(callbacks, std::move(hooks));
}

}  // namespace kestrova::ai
