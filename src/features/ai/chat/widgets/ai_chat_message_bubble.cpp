/*
 * Draws one chat message as a card of stacked slots: header, reasoning, thumbnails, body, food
 * cards, review notices, thought drafts and an action row with foldable details. setInputs()
 * compares the new inputs with the stored ones, stores them and lets the refresh methods rebuild
 * the slots whose data changed; setFlags() is the lighter path for button states and the running
 * review. The refresh methods read inputs_, so it has to be updated before they run. While an
 * editor is open it takes the place of the body, and stopEditing() rebuilds the body from the
 * current inputs. Callbacks that may arrive late share the alive_ flag with the bubble.
 */
#include "features/ai/chat/widgets/ai_chat_message_bubble.h"

#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>

#include "design/widgets/copy_feedback_port.h"
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"
#include "features/ai/chat/widgets/ai_chat_message_editor.h"
#include "features/ai/chat/widgets/ai_chat_reply_body.h"
#include "features/ai/chat/widgets/ai_working_card.h"

namespace kestrova::ai {

namespace {

void iconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_tooltip_text(tooltip);
    button.get_accessible()->set_name(tooltip);
    button.get_style_context()->add_class("kv-chat-action");
}

// get_children() returns a separate vector, so removing inside the loop is fine. Widgets held by a
// unique_ptr survive the removal and are freed by their owner, while managed ones, such as the
// detail labels, are deleted with it.
void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
    }
}

}  // namespace

AiChatMessageBubble::AiChatMessageBubble(const AiChatViewCallbacks& callbacks,
                                         const AiChatConversationHooks& hooks,
                                         AiChatBubbleActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      callbacks_(callbacks),
      hooks_(hooks),
      actions_(std::move(actions)) {
    card_.get_style_context()->add_class("kv-chat-bubble");
    pack_start(card_, Gtk::PACK_SHRINK);

    time_.get_style_context()->add_class("kv-chat-small-muted");
    status_.get_style_context()->add_class("kv-chat-small-muted");
    header_.pack_start(time_, Gtk::PACK_SHRINK);
    header_.pack_end(status_, Gtk::PACK_SHRINK);
    header_.set_margin_bottom(6);
    card_.pack_start(header_, Gtk::PACK_SHRINK);
    card_.pack_start(reasoningSlot_, Gtk::PACK_SHRINK);
    thumbs_.set_selection_mode(Gtk::SELECTION_NONE);
    thumbs_.set_column_spacing(6);
    thumbs_.set_row_spacing(6);
    thumbs_.set_homogeneous(false);
    thumbs_.set_margin_bottom(8);
    thumbs_.set_min_children_per_line(1);
    thumbs_.set_max_children_per_line(8);
    card_.pack_start(thumbs_, Gtk::PACK_SHRINK);
    card_.pack_start(bodySlot_, Gtk::PACK_SHRINK);
    card_.pack_start(foods_, Gtk::PACK_SHRINK);
    card_.pack_start(reviewSlot_, Gtk::PACK_SHRINK);
    reflectingReveal_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    reflectingReveal_.set_transition_duration(280);
    // Packed from the end, so the reflecting line stays below the saved notice, whichever of the
    // two is added first.
    reviewSlot_.pack_end(reflectingReveal_, Gtk::PACK_SHRINK);
    reflectingReveal_.property_child_revealed().signal_changed().connect(
        [this] { dropHiddenReflecting(); });
    card_.pack_start(drafts_, Gtk::PACK_SHRINK);

    iconButton(copy_, "edit-copy-symbolic", "Copy message");
    iconButton(edit_, "document-edit-symbolic", "Edit message");
    iconButton(retry_, "view-refresh-symbolic", "Retry answer");
    details_.set_image_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_MENU);
    details_.set_relief(Gtk::RELIEF_NONE);
    details_.get_style_context()->add_class("kv-chat-action");
    actionRow_.set_margin_top(2);
    actionRow_.pack_start(copy_, Gtk::PACK_SHRINK);
    actionRow_.pack_start(edit_, Gtk::PACK_SHRINK);
    actionRow_.pack_start(retry_, Gtk::PACK_SHRINK);
    actionRow_.pack_end(details_, Gtk::PACK_SHRINK);
    card_.pack_start(actionRow_, Gtk::PACK_SHRINK);
    detailsBox_.set_halign(Gtk::ALIGN_END);
    detailsReveal_.add(detailsBox_);
    detailsReveal_.set_transition_duration(160);
    detailsReveal_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    card_.pack_start(detailsReveal_, Gtk::PACK_SHRINK);

    copy_.signal_clicked().connect([this] { copyText(); });
    edit_.signal_clicked().connect([this] { startEditing(); });
    // The id is read at click time, so the button follows later setInputs() calls.
    retry_.signal_clicked().connect([this] {
        if (actions_.retry) {
            actions_.retry(inputs_.messageId);
        }
    });
    // This handler alone writes detailsExpanded_, so code that folds the details has to go through
    // set_active().
    details_.signal_toggled().connect([this] {
        detailsExpanded_ = details_.get_active();
        detailsReveal_.set_reveal_child(detailsExpanded_);
        details_.set_tooltip_text(detailsExpanded_ ? "Hide reply details" : "Reply details");
        details_.get_accessible()->set_name(details_.get_tooltip_text());
    });
    // Shows every slot for now; the refresh methods hide the empty ones at the first setInputs().
    show_all_children();
}

// An edit that finishes later, or a cancel still queued in the idle loop, holds a copy of this
// flag and returns without touching the freed bubble.
AiChatMessageBubble::~AiChatMessageBubble() {
    *alive_ = false;
}

// Replaces all inputs, including the fields that setFlags() changes, so the caller must fill in
// the current flags too. The comparisons have to come before the move, which overwrites the old
// values.
void AiChatMessageBubble::setInputs(AiChatBubbleInputs inputs) {
    // The first call counts as changed throughout. Otherwise a message whose fields equal the
    // defaults would compare as unchanged and its slots would never be built.
    const bool first = !built_;
    const bool reasoningChanged =
        first || inputs.reasoningJson != inputs_.reasoningJson || inputs.role != inputs_.role;
    const bool attachmentsChanged = first || inputs.attachments != inputs_.attachments;
    const bool bodyChanged = first || inputs.displayText != inputs_.displayText ||
                             inputs.status != inputs_.status || inputs.role != inputs_.role;
    const bool cardsChanged = first || inputs.cardsJson != inputs_.cardsJson;
    inputs_ = std::move(inputs);
    built_ = true;

    const auto style = card_.get_style_context();
    // A bubble can be given a message of another role, so the old role class is removed before the
    // new one is added.
    for (const char* role :
         {"kv-chat-bubble-user", "kv-chat-bubble-system", "kv-chat-bubble-assistant"}) {
        style->remove_class(role);
    }
    const bool user = inputs_.role == "user";
    // Any role other than user or system gets the assistant look, but reasoning, food cards,
    // review notices and details test for "assistant" exactly, so such a role shows none of them.
    style->add_class(user                       ? "kv-chat-bubble-user"
                     : inputs_.role == "system" ? "kv-chat-bubble-system"
                                                : "kv-chat-bubble-assistant");
    card_.set_halign(user ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
    set_halign(user ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);

    refreshHeader();
    refreshReasoning(reasoningChanged);
    refreshThumbnails(attachmentsChanged);
    refreshBody(bodyChanged);
    refreshFoods(cardsChanged);
    refreshReview(reasoningChanged);
    refreshDrafts(attachmentsChanged);
    refreshActions();
}

void AiChatMessageBubble::setFlags(const AiChatBubbleFlags& flags) {
    // The has_value() comparison comes first and guards the dereference of inputs_.review. Two
    // empty reviews count as the same, an empty and a running one as different, and two running
    // ones are compared by memory and skills.
    const bool reviewSame = flags.review.has_value() == inputs_.review.has_value() &&
                            (!flags.review || (flags.review->memory == inputs_.review->memory &&
                                               flags.review->skills == inputs_.review->skills));
    if (flags.canEdit == inputs_.canEdit && flags.canRetry == inputs_.canRetry &&
        flags.actionsEnabled == inputs_.actionsEnabled &&
        flags.hasLaterMessages == inputs_.hasLaterMessages && reviewSame) {
        return;
    }
    inputs_.canEdit = flags.canEdit;
    inputs_.canRetry = flags.canRetry;
    inputs_.actionsEnabled = flags.actionsEnabled;
    inputs_.hasLaterMessages = flags.hasLaterMessages;
    inputs_.review = flags.review;
    // Passing false keeps the existing body and saved notice; these calls only forward the enabled
    // state to an open editor and update the reflecting line.
    refreshBody(false);
    refreshReview(false);
    refreshActions();
}

void AiChatMessageBubble::refreshHeader() {
    time_.set_text(formatMessageTime(inputs_.time));
    // Without a status word the label is hidden, not just left blank.
    const auto word = messageStatusWord(inputs_.role, inputs_.status, inputs_.displayText);
    status_.set_text(word.value_or(""));
    status_.set_visible(word.has_value());
}

void AiChatMessageBubble::refreshReasoning(bool changed) {
    if (!changed) {
        return;
    }
    clear(reasoningSlot_);
    disclosure_.reset();
    // The disclosure exists only for assistant messages, and make() can still return none; the
    // slot is then hidden.
    if (inputs_.role == "assistant") {
        disclosure_ = AiReasoningDisclosure::make(inputs_.reasoningJson);
    }
    if (disclosure_) {
        reasoningSlot_.pack_start(*disclosure_, Gtk::PACK_SHRINK);
        disclosure_->show();
    }
    reasoningSlot_.set_visible(disclosure_ != nullptr);
}

void AiChatMessageBubble::refreshThumbnails(bool changed) {
    if (!changed) {
        return;
    }
    // A FlowBox wraps each added widget in a child of its own, so the wrappers from get_children()
    // are what gets removed here, not the thumbnails themselves.
    for (Gtk::Widget* child : thumbs_.get_children()) {
        thumbs_.remove(*child);
    }
    thumbnails_.clear();
    for (const AiIngestedAttachment& attachment : attachments()) {
        if (!attachment.hasImageBytes()) {
            continue;
        }
        // The attachment is captured by copy, so a click still has its data after inputs_ has been
        // replaced.
        auto thumb = std::make_unique<AiChatAttachmentImage>(attachment, [this, attachment] {
            if (actions_.showImage) {
                actions_.showImage(*this, attachment);
            }
        });
        thumbs_.add(*thumb);
        thumbnails_.push_back(std::move(thumb));
    }
    // show_all() also makes the FlowBox itself visible, so hiding an empty one has to come after
    // it.
    thumbs_.show_all();
    thumbs_.set_visible(!thumbnails_.empty());
}

// An open editor owns the slot: new text is not drawn and only the enabled state is passed on, so
// what the user is typing is kept. The skipped text appears when stopEditing() rebuilds the body.
void AiChatMessageBubble::refreshBody(bool changed) {
    if (editor_) {
        editor_->setEnabled(inputs_.actionsEnabled);
        return;
    }
    // An unchanged body is kept, but a missing one is built even when nothing changed.
    if (!changed && body_) {
        return;
    }
    if (body_ && inputs_.role != "user") {
        const std::string text = bubbleBodyText(inputs_.displayText, inputs_.status);
        // A reply body is first asked to take the new text in place, for instance while an answer
        // grows. Only when it refuses is the widget replaced below. User messages skip this and
        // get a new label.
        if (updateReplyBody(*body_, text)) {
            bodyText_ = text;
            return;
        }
    }
    clear(bodySlot_);
    bodyText_ = bubbleBodyText(inputs_.displayText, inputs_.status);
    if (inputs_.role == "user") {
        auto label = std::make_unique<Gtk::Label>(bodyText_);
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // Lets the user select and copy part of the message with the mouse.
        label->set_selectable(true);
        label->set_xalign(0);
        label->set_max_width_chars(60);
        label->get_style_context()->add_class("kv-chat-user-text");
        body_ = std::move(label);
    } else {
        body_ = makeReplyBody(bodyText_, callbacks_);
    }
    bodySlot_.pack_start(*body_, Gtk::PACK_SHRINK);
    body_->show();
    bodySlot_.show();
}

void AiChatMessageBubble::refreshFoods(bool changed) {
    // Without new card data only the visibility is updated, which is how startEditing() and
    // stopEditing() hide the cards and bring them back.
    if (!changed) {
        foods_.set_visible(!foodCards_.empty() && !editing());
        return;
    }
    clear(foods_);
    foodCards_.clear();
    if (inputs_.role == "assistant" && hooks_.foodCard) {
        for (const auto& food : replyCardFoods(inputs_.cardsJson)) {
            // The hook may return null for a food, which is then left out; if no card remains, the
            // top margin goes as well.
            if (auto card = hooks_.foodCard(food, callbacks_)) {
                foods_.pack_start(*card, Gtk::PACK_SHRINK);
                card->show();
                foodCards_.push_back(std::move(card));
            }
        }
    }
    foods_.set_margin_top(foodCards_.empty() ? 0 : 10);
    foods_.set_visible(!foodCards_.empty() && !editing());
}

// Handles two separate notices: the saved one, rebuilt from the reasoning data, and the line for a
// review still running, which follows inputs_.review.
void AiChatMessageBubble::refreshReview(bool reasoningChanged) {
    const bool assistant = inputs_.role == "assistant";
    if (reasoningChanged) {
        if (savedReview_) {
            reviewSlot_.remove(*savedReview_);
        }
        savedReview_ = assistant ? makeSavedReviewNotice(inputs_.reasoningJson) : nullptr;
        if (savedReview_) {
            reviewSlot_.pack_start(*savedReview_, Gtk::PACK_SHRINK);
            savedReview_->show();
        }
    }
    const std::optional<AiReviewRunning> review = assistant ? inputs_.review : std::nullopt;
    // shownReview_ holds what the line was built from. Comparing against it stops an unrelated
    // refresh, such as a changed canRetry, from rebuilding the line.
    const bool same = review.has_value() == shownReview_.has_value() &&
                      (!review || (review->memory == shownReview_->memory &&
                                   review->skills == shownReview_->skills));
    if (!same) {
        if (review) {
            // A revealer holds a single child, so the old line must be taken out before its
            // replacement is added.
            if (reflecting_) {
                reflectingReveal_.remove();
            }
            reflecting_ = std::make_unique<AiReviewReflectingLine>(
                review->memory, review->skills, inputs_.messageId,
                hooks_.festive ? hooks_.festive() : AiChatFestiveFacts{}, hooks_.clock);
            reflectingReveal_.add(*reflecting_);
            reflecting_->show();
            reflectingReveal_.show();
            reflectingReveal_.set_reveal_child(true);
        } else {
            // It fades out, then goes (at once when animations are off).
            reflectingReveal_.set_reveal_child(false);
        }
        shownReview_ = review;
    }
    reviewSlot_.set_visible(savedReview_ || reflecting_);
}

void AiChatMessageBubble::dropHiddenReflecting() {
    // The signal also fires when the fade-in ends, hence the test that the child is hidden and
    // that no review is shown.
    if (!reflectingReveal_.get_child_revealed() && !shownReview_ && reflecting_) {
        reflectingReveal_.remove();
        reflecting_.reset();
        reflectingReveal_.hide();
        reviewSlot_.set_visible(savedReview_ != nullptr);
    }
}

void AiChatMessageBubble::refreshDrafts(bool changed) {
    if (!changed) {
        return;
    }
    clear(drafts_);
    draftCards_.clear();
    for (const AiIngestedAttachment& attachment : attachments()) {
        // Other attachment kinds are skipped here; those with image bytes appear among the
        // thumbnails.
        if (attachment.kind != AiIngestedAttachmentKind::thoughtDraft) {
            continue;
        }
        const std::int64_t id = inputs_.messageId;
        AiThoughtDraftActions draftActions;
        // The hook, the id and the attachment are copied into the action, so it does not depend on
        // the list being looped over. Without a hook the action stays empty.
        if (hooks_.saveDraft) {
            draftActions.save = [save = hooks_.saveDraft, id,
                                 attachment](std::function<void()> done) {
                save(id, attachment, std::move(done));
            };
        }
        if (hooks_.setDraftDismissed) {
            draftActions.setDismissed = [set = hooks_.setDraftDismissed, id, attachment](
                                            bool dismissed) { set(id, attachment, dismissed); };
        }
        auto card = std::make_unique<AiThoughtDraftPreviewCard>(attachment, callbacks_,
                                                                std::move(draftActions));
        card->set_margin_top(10);
        drafts_.pack_start(*card, Gtk::PACK_SHRINK);
        card->show();
        draftCards_.push_back(std::move(card));
    }
    drafts_.set_visible(!draftCards_.empty());
}

// Runs after each change of inputs or flags and when the editor opens or closes, and rebuilds the
// detail lines each time.
void AiChatMessageBubble::refreshActions() {
    const bool user = inputs_.role == "user";
    actionRow_.set_halign(user ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
    edit_.set_visible(inputs_.canEdit);
    edit_.set_sensitive(inputs_.actionsEnabled);
    retry_.set_visible(inputs_.canRetry);
    retry_.set_sensitive(inputs_.actionsEnabled);
    const std::string retryLabel = retryActionLabel(inputs_.hasLaterMessages);
    retry_.set_tooltip_text(retryLabel);
    retry_.get_accessible()->set_name(retryLabel);

    // Only assistant messages have details. For other roles the list is empty, which hides both
    // the toggle and the revealer.
    detailLines_ = inputs_.role == "assistant" ? replyDetailLines(inputs_.status, inputs_.figures)
                                               : std::vector<std::string>{};
    clear(detailsBox_);
    for (const std::string& line : detailLines_) {
        auto* label = Gtk::make_managed<Gtk::Label>(line);
        label->set_xalign(1);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->get_style_context()->add_class("kv-chat-detail-line");
        label->get_style_context()->add_class("numeric");
        detailsBox_.pack_start(*label, Gtk::PACK_SHRINK);
    }
    detailsBox_.show_all();
    const bool hasDetails = !detailLines_.empty();
    details_.set_visible(hasDetails && !editing());
    detailsReveal_.set_visible(hasDetails);
    // Switching the toggle off runs its handler, which folds the revealer and clears
    // detailsExpanded_, so the tooltip chosen below is already right.
    if (!hasDetails && detailsExpanded_) {
        details_.set_active(false);
    }
    details_.set_tooltip_text(detailsExpanded_ ? "Hide reply details" : "Reply details");
    details_.get_accessible()->set_name(details_.get_tooltip_text());
    actionRow_.set_visible(!editing());
}

// Returns a reference in both cases, with the empty member standing in when the message has no
// attachments, so callers can loop without a check.
const std::vector<AiIngestedAttachment>& AiChatMessageBubble::attachments() const {
    return inputs_.attachments ? *inputs_.attachments : noAttachments_;
}

// Copies the message's display text, passed through the hook if there is one, and not the text
// prepared for the body.
void AiChatMessageBubble::copyText() {
    Gtk::Clipboard::get()->set_text(hooks_.copyText ? hooks_.copyText(inputs_.displayText)
                                                    : inputs_.displayText);
    design::showCopiedFeedback(*this, "Copied to clipboard");
}

// Does nothing when an editor is already open or the message cannot be edited, so a second click
// cannot discard typed text.
void AiChatMessageBubble::startEditing() {
    if (editor_ || !inputs_.canEdit) {
        return;
    }
    AiChatMessageEditorInputs editorInputs;
    editorInputs.initialText = inputs_.displayText;
    editorInputs.enabled = inputs_.actionsEnabled;
    // A message with attachments may be sent without text; one without them needs some.
    editorInputs.allowEmpty = !attachments().empty();
    editorInputs.showReplaceNotice = inputs_.hasLaterMessages;
    editorInputs.onSend = [this, alive = alive_](const std::string& text) {
        if (!actions_.edit) {
            return;
        }
        // The editor stays open until the edit calls back, which may be after the bubble is gone,
        // so the flag is tested before the bubble is used.
        actions_.edit(inputs_.messageId, text, [this, alive] {
            if (*alive) {
                stopEditing();
            }
        });
    };
    // The editor's own key handler runs this: it goes once that handler has returned.
    editorInputs.onCancel = [this, alive = alive_] {
        Glib::signal_idle().connect_once([this, alive] {
            if (*alive) {
                stopEditing();
            }
        });
    };
    clear(bodySlot_);
    // The old body is dropped altogether, so closing the editor builds a new one instead of
    // updating a detached widget.
    body_.reset();
    editor_ = std::make_unique<AiChatMessageEditor>(std::move(editorInputs));
    bodySlot_.pack_start(*editor_, Gtk::PACK_SHRINK);
    editor_->show_all();
    card_.set_halign(Gtk::ALIGN_FILL);
    set_halign(Gtk::ALIGN_FILL);
    refreshFoods(false);
    refreshActions();
}

void AiChatMessageBubble::stopEditing() {
    if (!editor_) {
        return;
    }
    clear(bodySlot_);
    // Must come before refreshBody(), which returns early as long as editor_ is set. Passing true
    // then draws whatever text arrived during the edit.
    editor_.reset();
    refreshBody(true);
    const bool user = inputs_.role == "user";
    card_.set_halign(user ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
    set_halign(user ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
    refreshFoods(false);
    refreshActions();
}

}  // namespace kestrova::ai
