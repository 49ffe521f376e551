/*
 * Carries accepted AI edit offers from the shared offer list into the open note. A list change
 * only collects ids; a zero-delay timer then takes those offers, queues them and spawns drain,
 * which awaits apply for one offer at a time. apply checks the whole offer before it changes
 * anything, then edits the document, repairs the caret and saves. Code that resumes after an await
 * tests the lifetime token first, because the applier may be gone by then. The applier also keeps
 * the open note registered as mounted, and must be told through followOpenThought when that note
 * changes.
 */
#include "features/thought_editor/ai/ai_thought_edit_applier.h"

#include <algorithm>
#include <utility>

#include "document/conversions.h"
#include "features/thought_editor/ai/ai_edit_blocks.h"

namespace kestrova::thought_editor {
namespace {

// An offset equal to the length is valid, as the caret may stand after the last character: in a
// text of length 5, offset 5 exists and 6 does not. For a block without text, the node's presence
// is enough.
bool positionExists(const Document& document, const DocumentPosition& position) {
    const auto index = document.indexOf(position.nodeId);
    if (!index) {
        return false;
    }
    const Block& block = *document.at(*index);
    // A replaced line keeps its id; a caret past its new end is as lost as a removed block.
    return !block.isTextBlock() || position.offset <= block.text.length();
}

std::shared_ptr<InsertNodeRequest> insertAt(std::size_t index, BlockPtr block) {
    auto request = std::make_shared<InsertNodeRequest>();
    request->index = index;
    request->block = std::move(block);
    return request;
}

}  // namespace

AiThoughtEditApplier::AiThoughtEditApplier(ThoughtEditorState& state,
                                           AiThoughtEditApplierPorts ports)
    : state_(state), ports_(std::move(ports)) {
    // offersChanged uses the timers without a null check, so they are filled in before the
    // subscription can call it.
    if (!ports_.timers) {
        ports_.timers = mainLoopTimerSource();
    }
    if (ports_.container != nullptr) {
        subscription_ = ports_.container->listen(
            ai::aiThoughtEditProposalProvider,
            [this](const std::vector<ai::AiThoughtEditOffer>& offers) { offersChanged(offers); },
            true);
    }
    followOpenThought();
}

// Does nothing when the note is unchanged, so repeated calls keep mount and unmount paired.
// mounted_ remembers the registered id, because the state already names the new note when the old
// one has to be unmounted.
void AiThoughtEditApplier::followOpenThought() {
    if (ports_.container == nullptr || mounted_ == state_.activeThoughtId()) {
        return;
    }
    auto mounted = ports_.container->notifier(ai::aiMountedThoughtEditorsProvider);
    if (mounted_) {
        mounted->unmount(*mounted_);
    }
    mounted_ = state_.activeThoughtId();
    mounted->mount(*mounted_);
}

AiThoughtEditApplier::~AiThoughtEditApplier() {
    // Disposed first, so a suspended drain or apply finds its token dead and leaves the members
    // alone. The timer callback holds a bare this and has to be cancelled as well.
    guard_.dispose();
    if (deferred_) {
        deferred_->cancel();
    }
    if (ports_.container != nullptr && mounted_) {
        ports_.container->notifier(ai::aiMountedThoughtEditorsProvider)->unmount(*mounted_);
    }
}

void AiThoughtEditApplier::offersChanged(const std::vector<ai::AiThoughtEditOffer>& offers) {
    std::vector<std::string> ids;
    for (const auto& offer : offers) {
        if (offer.applyRequested && offer.thoughtId == state_.activeThoughtId()) {
            ids.push_back(offer.id);
        }
    }
    if (ids.empty()) {
        return;
    }
    for (auto& id : ids) {
        // The list can change again before the timer fires and still hold the same offer, so an id
        // already waiting is not added twice.
        if (std::find(pendingIds_.begin(), pendingIds_.end(), id) == pendingIds_.end()) {
            pendingIds_.push_back(std::move(id));
        }
    }
    // One pending timer serves all changes until it fires; the ids added above go out with it.
    if (deferred_ && deferred_->isActive()) {
        return;
    }
    // Taking changes the list this listener hears, so the take waits for a turn of its own.
    deferred_ = ports_.timers->oneShot(std::chrono::milliseconds(0),
                                       [this] { takeAccepted(std::exchange(pendingIds_, {})); });
}

void AiThoughtEditApplier::takeAccepted(std::vector<std::string> ids) {
    if (ports_.container == nullptr) {
        return;
    }
    auto offers = ports_.container->notifier(ai::aiThoughtEditProposalProvider);
    for (const auto& id : ids) {
        // An offer that is no longer in the list yields nothing and is skipped.
        if (auto proposal = offers->take(id)) {
            queue_.push_back(std::move(*proposal));
        }
    }
    // If a drain is already running, this one returns at once and the running loop picks up the
    // new entries, since it tests the queue after each apply.
    spawn(drain(), "applying AI edits");
}

void AiThoughtEditApplier::enqueue(ai::AiThoughtEditOffer proposal) {
    queue_.push_back(std::move(proposal));
}

Task<void> AiThoughtEditApplier::drain() {
    if (draining_) {
        co_return;
    }
    draining_ = true;
    const LifetimeToken alive = guard_.token();
    try {
        // The token is tested first because the queue and the state are reached through this
        // object, which may have been destroyed during the await.
        while (alive.isAlive() && !queue_.empty() && !state_.isDisposed()) {
            ai::AiThoughtEditOffer next = std::move(queue_.front());
            // Removed before it is applied, so an offer whose apply throws is not tried again. The
            // offers behind it stay queued for the next drain.
            queue_.pop_front();
            co_await apply(std::move(next));
        }
    } catch (...) {
        if (alive.isAlive()) {
            draining_ = false;
        }
        throw;
    }
    if (alive.isAlive()) {
        draining_ = false;
    }
}

Task<void> AiThoughtEditApplier::apply(ai::AiThoughtEditOffer proposal) {
    // The open note may have changed while the offer waited in the queue; the offer is then
    // dropped without a toast.
    if (proposal.thoughtId != state_.activeThoughtId()) {
        co_return;
    }
    const LifetimeToken alive = guard_.token();
    const auto toast = [this](const char* message, bool isError) {
        if (ports_.toast) {
            ports_.toast(EditorToast{.message = message,
                                     .isError = isError,
                                     .icon = isError ? "error" : "auto_awesome"});
        }
    };
    std::vector<BlockPtr> blocks;
    std::string anchorId;
    // An offer without an operation changes at most the title. With one, empty text or an unusable
    // anchor returns here, before the title edit, so an offer is never half applied.
    if (proposal.operation) {
        blocks = aiEditBlocks(proposal.text);
        if (blocks.empty()) {
            toast(AiEditTexts::kEmpty, true);
            co_return;
        }
        if (*proposal.operation != ai::AiThoughtEditOperation::append) {
            const auto found = locateAiEditAnchor(state_.document(), proposal.anchor);
            if (std::holds_alternative<ai::AiThoughtEditAnchorMissing>(found)) {
                toast(AiEditTexts::kStale, true);
                co_return;
            }
            if (std::holds_alternative<ai::AiThoughtEditAnchorAmbiguous>(found)) {
                toast(AiEditTexts::kAmbiguous, true);
                co_return;
            }
            anchorId = std::get<ai::AiThoughtEditAnchorFound>(found).nodeId;
        }
    }
    if (proposal.title) {
        state_.applyTitleEdit(*proposal.title);
    }
    std::vector<RequestPtr> requests;
    if (proposal.operation) {
        const Document& document = state_.document();
        switch (*proposal.operation) {
            case ai::AiThoughtEditOperation::append:
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    // Each earlier insert has grown the document by one: with 4 blocks present,
                    // two new ones go to 4 and 5.
                    requests.push_back(insertAt(document.size() + i, blocks[i]));
                }
                break;
            case ai::AiThoughtEditOperation::insertAfter: {
                const std::size_t after = *document.indexOf(anchorId) + 1;
                // Inserting backwards at one fixed index keeps the order: for A and B at 3, B goes
                // in first and A then pushes it to 4.
                for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
                    requests.push_back(insertAt(after, *it));
                }
                break;
            }
            case ai::AiThoughtEditOperation::replace:
            case ai::AiThoughtEditOperation::replaceTable: {
                const std::size_t at = *document.indexOf(anchorId);
                // The first new block takes over the anchor's id, so positions in that node can
                // stay valid. It is stored back into blocks because placeCaretAfter looks up the
                // last block by id, and with a single block that is this one.
                blocks.front() = withId(*blocks.front(), anchorId);
                auto replace = std::make_shared<ReplaceNodeRequest>();
                replace->block = blocks.front();
                requests.push_back(replace);
                // Runs from the last block down to index 1: three blocks insert 2 and then 1, and
                // a single block inserts nothing.
                for (std::size_t i = blocks.size(); i-- > 1;) {
                    requests.push_back(insertAt(at + 1, blocks[i]));
                }
                break;
            }
        }
    }
    if (!requests.empty()) {
        if (ports_.landed != nullptr) {
            std::vector<ai::AiLandedNode> nodes;
            for (const auto& block : blocks) {
                nodes.push_back({block->isTextBlock(), blockPlainText(*block)});
            }
            // Recorded before the edit runs, so the record is already there when the document
            // changes.
            ports_.landed->recordApplied(proposal.thoughtId, nodes);
        }
        state_.editor().execute(requests);
        placeCaretAfter(blocks);
    }
    auto saving = state_.saveFromController();
    co_await std::move(saving);
    if (alive.isAlive() && !state_.isDisposed()) {
        toast(AiEditTexts::kApplied, false);
    }
}

// Moves the caret only when an end of the selection was lost. With the caret at 40 in a line
// replaced by one of length 12, it goes to 12; a selection whose two ends still exist is left
// alone.
void AiThoughtEditApplier::placeCaretAfter(const std::vector<BlockPtr>& added) {
    const Document& document = state_.document();
    const auto& selection = state_.editor().selection();
    if (!selection || added.empty() ||
        (positionExists(document, selection->base) &&
         positionExists(document, selection->extent))) {
        return;
    }
    const Block& last = *document.at(*document.indexOf(added.back()->id));
    const std::size_t end = last.isTextBlock() ? last.text.length() : 1;
    auto request = std::make_shared<ChangeSelectionRequest>();
    request->selection = DocumentSelection::collapsed({last.id, end});
    request->changeType = "placeCaret";
    request->reason = "contentChange";
    state_.editor().execute(request);
}

}  // namespace kestrova::thought_editor
