// The routed editor page of one note until the editor screen with its state object arrives: it
// loads the note through the notes repository, shows its document editable in a document view,
// and writes the edited body back a moment after typing stops.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/gen/thoughts.h"
#include "features/home_screen/providers/thoughts_repository.h"
#include "features/thought_editor/logic/editor.h"
#include "features/thought_editor/logic/serialization_cache.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

class ThoughtEditorPage : public Gtk::Box {
  public:
    static constexpr int kSaveDelayMs = 200;

    // Without a repository the page shows only what `showThought` gives it. `vaultHidden`
    // tells whether sensitive notes are hidden now: a sensitive note's text then never reaches
    // the clipboard.
    ThoughtEditorPage(std::shared_ptr<notes::ThoughtsRepository> repository, std::int64_t thoughtId,
                      bool focusOnOpen = false, std::function<bool()> vaultHidden = {},
                      std::function<void(Gtk::Widget&, const std::string&)> toast = {});
    ~ThoughtEditorPage() override;

    // Shows a note row (what the load does once the row arrives).
    void showThought(const db::Thought& row);
    DocumentView* documentView() { return view_.get(); }
    bool hasUnsavedChanges() const { return unsaved_; }
    // Writes the edited body now (no-op when nothing changed).
    void saveNow();

    // A click in the area below the document: the caret goes to the end of the last block, or
    // into a new paragraph after it when that block is code or not text.
    void tapBelowDocument();

    // Runs after every note shown (a search jump is taken then).
    void setOnShown(std::function<void()> onShown) { onShown_ = std::move(onShown); }
    // The text of each top-level block, in order.
    std::vector<std::string> blockTexts() const;
    // Lights the block at `index` and scrolls it into view once it is laid out.
    void spotlightBlock(std::size_t index);

  private:
    void showMessage(const std::string& text);

    std::shared_ptr<notes::ThoughtsRepository> repository_;
    std::int64_t thoughtId_;
    bool focusOnOpen_;
    std::function<bool()> vaultHidden_;
    std::function<void(Gtk::Widget&, const std::string&)> showMessage_;  // the app's toast
    Gtk::ScrolledWindow scroller_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox fill_;
    Gtk::Label message_;
    std::optional<db::Thought> row_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<DocumentView> view_;
    EditorDocumentSerializationCache cache_;
    sigc::connection saveTimer_;
    sigc::connection scrollToSpotlight_;
    std::function<void()> onShown_;
    bool unsaved_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
