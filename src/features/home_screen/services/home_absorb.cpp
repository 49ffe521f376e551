/*
 * Attaches dropped notes to a target insight one by one, takes them out again on undo, and words
 * the snackbars for both. absorbThoughts sorts the sources into absorbed and skipped, and its
 * result feeds absorbSnackbar. The absorbed list is what undoAbsorbs takes, and undoAbsorbSnackbar
 * compares the count that comes back with the number attempted. A std::exception from one note is
 * caught and logged, so the loop goes on to the next.
 */
#include "features/home_screen/services/home_absorb.h"

#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::home {

// The id list is taken by value so the coroutine owns it across its suspensions; the repository is
// only a reference and must outlive the task.
Task<AbsorbResult> absorbThoughts(notes::InsightsRepository& repository,
                                  std::vector<std::int64_t> sources, std::int64_t target) {
    AbsorbResult result;
    for (const std::int64_t source : sources) {
        try {
            auto promoting = repository.promoteToInsight(source, target);
            const notes::PromoteToInsightResult promoted = co_await std::move(promoting);
            // A note already attached is skipped without raising failed, which lets absorbSnackbar
            // tell a single drop that changed nothing from one that went wrong.
            if (promoted.alreadyAttached) {
                result.skipped.push_back(source);
                continue;
            }
            result.absorbed.push_back(source);
            // Once set, created stays set: the first source may turn the target into an insight,
            // and later sources then find it one already.
            result.created = result.created || !promoted.targetWasInsight;
        } catch (const std::exception& error) {
            // The repository's own texts are for the log; the snackbar says it plainly.
            debugLog(std::string("Absorbing a note failed: ") + error.what());
            result.skipped.push_back(source);
            ++result.failed;
        }
    }
    co_return result;
}

Task<std::size_t> undoAbsorbs(notes::InsightsRepository& repository, std::int64_t target,
                              std::vector<std::int64_t> absorbed) {
    std::size_t undone = 0;
    for (const std::int64_t source : absorbed) {
        try {
            auto undoing = repository.undoPromote(target, source);
            co_await std::move(undoing);
            ++undone;
        } catch (const std::exception& error) {
            debugLog(std::string("Undoing an absorb failed: ") + error.what());
        }
    }
    co_return undone;
}

AbsorbSnackbar absorbSnackbar(const AbsorbResult& result, bool group) {
    if (result.absorbed.empty()) {
        if (!group && result.failed == 0) {
            return {};  // dropped onto the insight it already belongs to
        }
        return {group ? "Couldn't absorb those thoughts. Please try again."
                      : "Couldn't absorb the thought. Please try again.",
                true, false};
    }
    if (!group) {
        return {result.created ? "Created insight" : "Thought added to", false, true};
    }
    const std::string count = notes::noteCountLabel(result.absorbed.size());
    return {result.created ? "Created insight from " + count : count + " added to", false, true};
}

AbsorbSnackbar undoAbsorbSnackbar(std::size_t undone, std::size_t attempted, bool group,
                                  bool created) {
    if (group) {
        return undone == attempted ? AbsorbSnackbar{"Absorb undone.", false, false}
                                   : AbsorbSnackbar{"Unable to undo the whole absorb", true, false};
    }
    if (undone == attempted) {
        return {created ? "Insight creation undone." : "Thought removed.", false, false};
    }
    return {created ? "Unable to undo insight creation" : "Unable to undo add", true, false};
}

std::string insightTargetLabel(const db::Thought& target) {
    std::string_view label;
    if (target.title) {
        label = text::trim(*target.title);
    }
    if (label.empty() && target.preview) {
        label = text::trim(*target.preview);
    }
    if (label.empty()) {
        label = text::trim(target.bodyPlaintext);
    }
    if (label.empty()) {
        label = text::trim(target.body);
    }
    if (label.empty()) {
        return "Insight";
    }
    std::size_t characters = 0;
    std::size_t cut = 0;  // the byte offset after the 70th character
    for (std::size_t at = 0; at < label.size(); ++characters) {
        if (characters == 70) {
            cut = at;
        }
        // Stepping by the decoded size keeps the cut on a character boundary, so a multi-byte
        // character is not split.
        at += text::decodeUtf8At(label, at).size;
    }
    // At 74 characters the cut has surely been set and the result gets shorter: 74 become 70 plus
    // three dots, 73 in all, while a label of 73 is returned whole.
    if (characters < 74) {
        return std::string(label);
    }
    return std::string(text::trimRight(label.substr(0, cut))) + "...";
}

}  // namespace kestrova::home
