// The note editor's own edit requests and the handlers that stand in front of the standard
// ones: paste of text and documents, moving dragged text, cut, task cancellation, a code
// block's language, and markdown-aware typing and pasting. Every refusal is silent and leaves
// the document and selection untouched.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/editor.h"

namespace kestrova::thought_editor {

// A paste's text read into blocks before its edit, with those blocks' insert records: made on
// any thread (`prepareTextPaste`), so a paste of many lines costs its edit's turn little more
// than moving them in. Read as a markdown paste reads text; taken only by such a paste outside
// a code block.
struct PreparedTextPaste {
    Document document;
    PreparedInserts inserts;
    // The text it was read from, when the request leaves its own `text` empty (a copy of a
    // long paste's megabytes cost its turn milliseconds of page faults).
    std::string text;
};
std::shared_ptr<PreparedTextPaste> prepareTextPaste(std::string_view text);

struct PasteEditorTextAtSelectionRequest : EditRequest {
    std::string text;
    bool parseMarkdown = false;
    // `text` already read (`prepareTextPaste(text)`); taken once. When `text` is empty, the
    // text is `prepared->text`.
    std::shared_ptr<PreparedTextPaste> prepared;
};
struct PasteEditorDocumentAtSelectionRequest : EditRequest {
    Document document;
};
struct MoveEditorTextRequest : EditRequest {
    DocumentSelection source;
    DocumentPosition drop;
};
struct CutEditorSelectionRequest : EditRequest {};
struct ChangeTaskCancellationRequest : EditRequest {
    std::string nodeId;
    bool cancelled = false;
};
struct SetCodeBlockLanguageRequest : EditRequest {
    std::string nodeId;
    std::optional<std::string> language;
};

class PasteEditorTextAtSelectionCommand : public EditCommand {
  public:
    PasteEditorTextAtSelectionCommand(std::string text, bool parseMarkdown,
                                      std::shared_ptr<PreparedTextPaste> prepared = nullptr)
        : text_(std::move(text)), parseMarkdown_(parseMarkdown), prepared_(std::move(prepared)) {}
    void execute(EditContext& context) override;

  private:
    std::string text_;
    bool parseMarkdown_;
    std::shared_ptr<PreparedTextPaste> prepared_;
};

class PasteEditorDocumentAtSelectionCommand : public EditCommand {
  public:
    // `freshIds`: every block of the document was just made here (read from pasted text), so
    // its ids cannot be in the note and the clash check is skipped.
    explicit PasteEditorDocumentAtSelectionCommand(Document document, bool freshIds = false,
                                                   PreparedInserts* prepared = nullptr)
        : document_(std::move(document)), freshIds_(freshIds), prepared_(prepared) {}
    void execute(EditContext& context) override;

  private:
    Document document_;
    bool freshIds_;
    PreparedInserts* prepared_;
};

class MoveEditorTextCommand : public EditCommand {
  public:
    explicit MoveEditorTextCommand(MoveEditorTextRequest request) : request_(std::move(request)) {}
    void execute(EditContext& context) override;

  private:
    MoveEditorTextRequest request_;
};

class CutEditorSelectionCommand : public EditCommand {
  public:
    void execute(EditContext& context) override;
};

class ChangeTaskCancellationCommand : public EditCommand {
  public:
    ChangeTaskCancellationCommand(std::string nodeId, bool cancelled)
        : nodeId_(std::move(nodeId)), cancelled_(cancelled) {}
    void execute(EditContext& context) override;

  private:
    std::string nodeId_;
    bool cancelled_;
};

class SetCodeBlockLanguageCommand : public EditCommand {
  public:
    SetCodeBlockLanguageCommand(std::string nodeId, std::optional<std::string> language)
        : nodeId_(std::move(nodeId)), language_(std::move(language)) {}
    void execute(EditContext& context) override;

  private:
    std::string nodeId_;
    std::optional<std::string> language_;
};

// Makes a text block end with the linked citation "[n]" (moving it there when it stands
// elsewhere), keeping a caret in that block where the user left it.
class LinkCitationMarkerCommand : public EditCommand {
  public:
    LinkCitationMarkerCommand(std::string nodeId, int n) : nodeId_(std::move(nodeId)), n_(n) {}
    void execute(EditContext& context) override;

  private:
    std::string nodeId_;
    int n_;
};

bool isTaskCancelled(const Block& block);

CommandPtr pasteEditorTextAtSelectionRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr moveEditorTextRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr cutEditorSelectionRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr taskCancellationRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr markdownPasteRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr structuredTextInsertRequestHandler(Editor& editor, const EditRequest& request);
CommandPtr setCodeBlockLanguageRequestHandler(Editor& editor, const EditRequest& request);
// An indent request on a task: one level deeper up to 6, whatever the task above; at 6 it
// declines so the request goes on to the standard handling.
CommandPtr taskIndentRequestHandler(Editor& editor, const EditRequest& request);

// Puts the note handlers in front of the editor's handlers, in their fixed order; the task
// indent handler (the editor state's when given, else taskIndentRequestHandler) takes its place
// between the cancellation and the paste handlers.
void installNoteEditHandlers(Editor& editor,
                             std::optional<RequestHandler> taskIndentHandler = std::nullopt);

}  // namespace kestrova::thought_editor
