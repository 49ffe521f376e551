// What the model may propose instead of writing: a new note for the user to review and save,
// or a change to a note (rename, append, insert after a line, replace a line, edit a table)
// anchored on the text it replaces, so the chat session can find the place again when the user
// accepts. Proposed tables are checked first; nothing is changed here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

struct AiProposedNote {
    std::string title;
    std::string text;
};

enum class AiProposedEditKind { append, insertAfter, replace, replaceTable };

struct AiProposedEdit {
    std::int64_t thoughtId = 0;
    std::optional<AiProposedEditKind> kind;  // none for a rename alone
    std::optional<std::string> title;
    std::string anchor;
    std::string text;
    std::string summary;
};

struct AiEditCommand {
    AiProposedEditKind kind = AiProposedEditKind::append;
    std::optional<int> line;
    std::string anchor;
    std::string text;
};

// A command, or the sentence that tells the model what is wrong with it.
struct AiParsedEdit {
    std::optional<AiEditCommand> command;
    std::string error;
};

// The command line, a line break and the new text, checked against the note's lines. Only
// blank lines are trimmed from the new text, so indentation of its first line stays.
AiParsedEdit parseEditCommand(std::string_view commandText, const AiNoteLines& lines);
std::string describeEditCommand(const AiEditCommand& command);
// White space runs made one blank, a leading heading marker removed, trimmed; none when empty.
std::optional<std::string> cleanProposedTitle(const Json& value);

using AiDraftHandler = std::function<Task<void>(AiProposedNote)>;
// Nothing when the edit is shown, else the reason it was refused.
using AiEditHandler = std::function<Task<std::optional<std::string>>(AiProposedEdit)>;

class AiNoteProposals {
  public:
    AiNoteProposals(std::shared_ptr<AiNoteLibrary> library, AiDraftHandler onDraft,
                    AiEditHandler onEdit)
        : library_(std::move(library)), onDraft_(std::move(onDraft)), onEdit_(std::move(onEdit)) {}

    Task<Json> proposeNote(Json arguments);
    Task<Json> proposeEdit(Json arguments);

  private:
    std::string resolve(const std::string& text) const;

    std::shared_ptr<AiNoteLibrary> library_;
    AiDraftHandler onDraft_;
    AiEditHandler onEdit_;
};

}  // namespace kestrova::ai
