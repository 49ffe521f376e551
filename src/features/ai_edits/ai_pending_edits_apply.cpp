/*
 * Sorts the chosen offers into those an open editor handles itself and a queue that is saved here
 * one by one, then words the result and can put earlier note rows back. The outcome links the
 * three steps: its counts and reasons become the message texts, and its applied pairs are what the
 * undo walks through backwards.
 */
#include "features/ai_edits/ai_pending_edits_apply.h"

#include <map>

namespace kestrova::ai {

Task<AiApplyAllOutcome> applyPendingEdits(std::vector<std::string> ids,
                                          AiThoughtEditProposalNotifier& offers,
                                          const AiMountedThoughtEditors& editors,
                                          AiThoughtEditApplier& applier) {
    AiApplyAllOutcome outcome;
    // A copy keyed by id, because requestApply and take act on the live list while the ids are
    // walked. An id no longer in it is passed over and leaves no trace in the outcome.
    std::map<std::string, AiThoughtEditOffer> byId;
    for (const auto& offer : offers.state())
        byId[offer.id] = offer;
    std::vector<AiThoughtEditOffer> queue;
    for (const std::string& id : ids) {
        const auto it = byId.find(id);
        if (it == byId.end())
            continue;
        // An offer handed to an editor is not counted here, so when every id goes this way queued
        // stays false and no message follows.
        if (editors.isOpen(it->second.thoughtId)) {
            offers.requestApply(id);
            continue;
        }
        // The whole queue is taken before the first save suspends, so the list no longer offers a
        // change that is waiting its turn.
        if (auto taken = offers.take(id))
            queue.push_back(std::move(*taken));
    }
    if (queue.empty())
        co_return outcome;
    outcome.queued = true;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        try {
            auto applying = applier.apply(queue[i]);
            AiThoughtEditResult result = co_await std::move(applying);
            if (auto* applied = std::get_if<AiThoughtEditApplied>(&result))
                outcome.applied.push_back(std::move(*applied));
            else
                outcome.refusals.push_back(std::get<AiThoughtEditRefused>(result).reason);
        } catch (const std::exception& e) {
            // The offer that threw goes back with those behind it: with 5 queued and a throw at i
            // = 2, offers 2, 3 and 4 return and restored is 3. Refused offers are not put back.
            outcome.saveError = e.what();
            for (std::size_t j = i; j < queue.size(); ++j)
                offers.add(queue[j]);
            outcome.restored = static_cast<int>(queue.size() - i);
            break;
        }
    }
    co_return outcome;
}

std::vector<AiApplyMessage> applyAllMessages(const AiApplyAllOutcome& outcome) {
    std::vector<AiApplyMessage> out;
    if (!outcome.queued)
        return out;
    const std::size_t applied = outcome.applied.size();
    const std::size_t refused = outcome.refusals.size();
    if (applied > 0) {
        // With 3 applied and 1 refused this reads "Applied 3 changes. 1 not applied: " and the
        // first refusal's reason; further reasons are not shown.
        std::string text =
            applied == 1 ? "Change applied." : "Applied " + std::to_string(applied) + " changes.";
        if (refused > 0)
            text += " " + std::to_string(refused) + " not applied: " + outcome.refusals.front();
        out.push_back({text, false, true});
    } else if (refused == 1) {
        out.push_back({outcome.refusals.front(), true, false});
    } else if (refused > 1) {
        out.push_back(
            {std::to_string(refused) + " changes were not applied. " + outcome.refusals.front(),
             true, false});
    }
    // Comes in addition to the message above, so changes saved before the failure still get their
    // undo.
    if (outcome.saveError) {
        const std::string back = outcome.restored == 1 ? "1 change is back in the list"
                                                       : std::to_string(outcome.restored) +
                                                             " changes are back in the list";
        out.push_back(
            {"A note could not be saved (" + *outcome.saveError + "). " + back + ".", true, false});
    }
    return out;
}

Task<bool> undoAppliedEdits(std::vector<AiThoughtEditApplied> applied,
                            AiThoughtEditApplierPorts ports) {
    bool skipped = false;
    // Backwards, because two edits of one note build on each other: after A to B to C, the row
    // must go from C to B before it equals what the first edit saved. Forwards, the first check
    // would compare C with B and skip.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        auto reading = ports.getThought(it->saved.id);
        const std::optional<db::Thought> now = co_await std::move(reading);
        const bool unchanged = now && !now->deleted && now->title == it->saved.title &&
                               now->body == it->saved.body && now->bodyJson == it->saved.bodyJson;
        if (!unchanged) {
            skipped = true;
            continue;
        }
        // Starting from the current row keeps the columns the edit did not touch.
        db::Thought row = *now;
        row.title = it->before.title;
        row.body = it->before.body;
        row.bodyJson = it->before.bodyJson;
        row.bodyFormat = it->before.bodyFormat;
        row.bodyPlaintext = it->before.bodyPlaintext;
        row.preview = it->before.preview;
        row.updatedAt = ports.clock();
        auto saving = ports.updateThought(std::move(row));
        db::Thought restored = co_await std::move(saving);
        if (ports.recordHistory) {
            auto recording = ports.recordHistory(*now, std::move(restored));
            co_await std::move(recording);
        }
    }
    co_return skipped;
}

}  // namespace kestrova::ai
