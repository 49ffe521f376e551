// What the model proposes for notes: edit offers checked against the note as it is now, and
// citations written as stable, labelled links within the turn's sensitive scope.
#include <chrono>
#include <variant>
#include <vector>

#include "core/text/whitespace.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"
#include "features/ai/chat/services/ai_thought_edit_anchors.h"

namespace kestrova::ai {
namespace {

// Counts matches that do not overlap, because each search restarts after the whole previous match:
// "aa" is counted twice in "aaaa" and once in "aaa". proposeEdit uses the count to tell a missing
// table row from a unique or repeated one.
std::size_t countOccurrences(const std::string& text, const std::string& needle) {
    // An empty needle matches where the search starts and adds nothing to the position, so without
    // this return the loop would never end.
    if (needle.empty()) {
        return 0;
    }
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// Lets a command through only if it equals a listed name exactly, case included. A missing and an
// unknown command both give nullopt, which proposeEdit treats as an edit that changes no body
// text.
std::optional<std::string> operationFor(const std::optional<std::string>& command) {
    if (!command) {
        return std::nullopt;
    }
    for (const char* op : {"append", "insertAfter", "replace", "replaceTable"}) {
        if (*command == op) {
            return std::string(op);
        }
    }
    return std::nullopt;
}

}  // namespace

// A returned string is the reason for refusing, worded for the model to act on; nullopt means that
// the checks passed. The note is read afresh first, so the anchor is compared with its present
// text and not with what the model saw earlier.
Task<std::optional<std::string>> AiChatSessionController::proposeEdit(AiProposedThoughtEdit edit) {
    auto self = shared_from_this();
    std::optional<AiEditableThought> note;
    if (ports_.thoughtById) {
        Task<std::optional<AiEditableThought>> read = ports_.thoughtById(edit.thoughtId);
        note = co_await std::move(read);
    }
    if (!note) {
        co_return "That note is no longer available.";
    }
    const std::optional<std::string> operation = operationFor(edit.command);
    const bool tableAnchor = looksLikeTableRow(edit.anchor);
    // A table row keeps its markup and loses only its outer whitespace, because it is searched for
    // in the raw markdown. Other anchors are reduced to plain text before they are compared with
    // the note's lines.
    const std::string anchor =
        tableAnchor ? std::string(text::trim(edit.anchor)) : plainAnchorText(edit.anchor);
    if (tableAnchor) {
        const std::size_t count = countOccurrences(note->markdownBody, anchor);
        if (count == 0) {
            co_return "That table is not in the note as it is now. Read the note again and give "
                      "a line of the table.";
        }
        if (count > 1) {
            co_return "That table appears more than once in the note, so the change cannot say "
                      "which one. Tell the user.";
        }
    } else if (operation && *operation != "append") {
        // A markdown body of nothing but whitespace falls back to the plain body, so a note that
        // has text only there still offers lines to anchor to.
        const std::string& body =
            text::trim(note->markdownBody).empty() ? note->plainBody : note->markdownBody;
        const std::vector<AiThoughtEditAnchorCandidate> candidates = lineAnchorCandidates(body);
        if (candidates.empty()) {
            co_return "The note has 0 lines: no text, only its title. Use command append to add "
                      "text.";
        }
        // Missing and ambiguous are refused separately, since the model needs different advice for
        // each. Any other result means that the anchor names one line, and the edit goes on.
        const AiThoughtEditAnchorResult found = findThoughtEditAnchor(anchor, candidates);
        if (std::holds_alternative<AiThoughtEditAnchorMissing>(found)) {
            co_return "That line is not in the note as it is now. Read the note again and give "
                      "the line number.";
        }
        if (std::holds_alternative<AiThoughtEditAnchorAmbiguous>(found)) {
            co_return "That line appears more than once in the note. Choose a line whose text is "
                      "unique, or append instead.";
        }
    }
    std::string newText;
    if (operation) {
        // The text is trimmed after its citations are linked, so the emptiness check sees what the
        // offer would really carry. Whitespace alone is refused, but an edit without an operation
        // skips this block and goes on with an empty text.
        newText = std::string(text::trim(co_await linkifyCitations(edit.text)));
        if (newText.empty()) {
            co_return "The change has no text.";
        }
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    if (ports_.addEditProposal) {
        // The anchor is passed on in the form that was checked above, not as the model wrote it.
        // Without an operation it is left empty, so a change of title alone carries neither an
        // anchor nor a body text.
        ports_.addEditProposal({.id = nextEditProposalId(micros),
                                .thoughtId = note->id,
                                .operation = operation,
                                .newTitle = edit.newTitle,
                                .anchor = operation ? anchor : std::string(),
                                .newText = std::move(newText),
                                .summary = edit.summary,
                                .noteTitle = note->title});
    }
    co_return std::nullopt;
}

// Hidden notes decide first: the answer is then false, whatever the settings or the chat say. If
// they are shown, the setting alone is enough for true, and the chat is looked up only when the
// setting is off.
Task<bool> AiChatSessionController::citationsMayNameSensitive() {
    // Sensitive notes are in scope only while they are shown and the turn may read them; a chat
    // that may not read them must not write or show a sensitive note's title.
    bool includeSensitive = !(ports_.sensitiveHidden && ports_.sensitiveHidden());
    if (includeSensitive && !settings().includeSensitiveThoughts) {
        includeSensitive = co_await chatIsSensitive();
    }
    co_return includeSensitive;
}

Task<std::optional<AiCitedThought>> AiChatSessionController::citedThought(std::string key) {
    auto self = shared_from_this();
    if (!ports_.resolveThought || disposed_) {
        co_return std::nullopt;
    }
    auto scoping = citationsMayNameSensitive();
    const bool includeSensitive = co_await std::move(scoping);
    // This copy lives in the coroutine frame, so the resolver stays alive until the task it
    // returned has finished, whatever happens to the port meanwhile.
    AiCitedThoughtResolver resolve = ports_.resolveThought;
    auto finding = resolve(std::move(key), includeSensitive);
    co_return co_await std::move(finding);
}

// Uses the same scope rule as citedThought, so writing a link and looking one up agree on which
// notes may be named. Without a resolver the text comes back unchanged.
Task<std::string> AiChatSessionController::linkifyCitations(std::string text) {
    if (!ports_.resolveThought) {
        co_return text;
    }
    auto scoping = citationsMayNameSensitive();
    const bool includeSensitive = co_await std::move(scoping);
    AiCitedThoughtResolver resolve = ports_.resolveThought;
    Task<std::string> linked =
        linkifyThoughtCitations(std::move(text), std::move(resolve), includeSensitive);
    co_return co_await std::move(linked);
}

}  // namespace kestrova::ai
