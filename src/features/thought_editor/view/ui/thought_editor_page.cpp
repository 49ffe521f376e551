#include "features/thought_editor/view/ui/thought_editor_page.h"

#include <glibmm/main.h>

#include "core/async/task.h"
#include "features/thought_editor/logic/conversions.h"
#include "features/thought_editor/logic/note_edit_commands.h"

namespace kestrova::thought_editor::view {

namespace {

Task<void> loadThought(std::shared_ptr<notes::ThoughtsRepository> repository, std::int64_t id,
                       std::shared_ptr<bool> alive, ThoughtEditorPage* page) {
    std::optional<db::Thought> row;
    try {
        row = co_await repository->getThoughtById(id);
    } catch (...) {
        row.reset();
    }
    if (!*alive) {
        co_return;
    }
    if (!row) {
        db::Thought missing;
        missing.id = -1;
        page->showThought(missing);
        co_return;
    }
    page->showThought(*row);
}

Task<void> writeThought(std::shared_ptr<notes::ThoughtsRepository> repository, db::Thought row) {
    (void)co_await repository->updateThought(std::move(row));
}

}  // namespace

ThoughtEditorPage::ThoughtEditorPage(std::shared_ptr<notes::ThoughtsRepository> repository,
                                     std::int64_t thoughtId, bool focusOnOpen,
                                     std::function<bool()> vaultHidden,
                                     std::function<void(Gtk::Widget&, const std::string&)> toast)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      repository_(std::move(repository)),
      thoughtId_(thoughtId),
      focusOnOpen_(focusOnOpen),
      vaultHidden_(std::move(vaultHidden)),
      showMessage_(std::move(toast)) {
    get_style_context()->add_class("kv-thought-editor-page");
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_vexpand(true);
    pack_start(scroller_, true, true);
    scroller_.add(column_);
    // The rest of the page below the text takes clicks as the document's end.
    fill_.set_vexpand(true);
    fill_.set_size_request(-1, 120);
    fill_.add_events(Gdk::BUTTON_PRESS_MASK);
    fill_.signal_button_press_event().connect([this](GdkEventButton*) {
        tapBelowDocument();
        return true;
    });
    column_.pack_end(fill_, true, true);
    message_.set_vexpand(true);
    pack_start(message_, true, true);
    showMessage("");
    show_all_children();
    if (repository_) {
        spawn(loadThought(repository_, thoughtId_, alive_, this), "loading a note");
    }
}

ThoughtEditorPage::~ThoughtEditorPage() {
    *alive_ = false;
    saveTimer_.disconnect();
    scrollToSpotlight_.disconnect();
    saveNow();
    view_.reset();  // the view detaches from the editor before the editor goes
}

void ThoughtEditorPage::showMessage(const std::string& text) {
    message_.set_text(text);
    message_.set_visible(!text.empty());
    scroller_.set_visible(text.empty());
}

void ThoughtEditorPage::showThought(const db::Thought& row) {
    if (row.id < 0) {
        showMessage("Note not found");
        return;
    }
    row_ = row;
    if (view_) {
        column_.remove(*view_);
        view_.reset();
    }
    editor_ = std::make_unique<Editor>(thoughtToDocument(row));
    installNoteEditHandlers(*editor_);
    if (!editor_->document().empty()) {
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({editor_->document().at(0)->id, 0});
        place->reason = "contentChange";
        editor_->execute(place);
    }
    editor_->clearHistory();
    DocumentViewHooks hooks;
    hooks.contentHidden = [this] {
        return row_ && row_->isSensitive && vaultHidden_ && vaultHidden_();
    };
    hooks.showMessage = [this](const std::string& message) {
        if (showMessage_) {
            showMessage_(*this, message);
        }
    };
    view_ = std::make_unique<DocumentView>(*editor_, std::move(hooks));
    editor_->addListener([this](const std::vector<ChangeEvent>& events) {
        for (const auto& e : events) {
            if (e.type != ChangeType::SelectionChanged) {
                unsaved_ = true;
                saveTimer_.disconnect();
                saveTimer_ = Glib::signal_timeout().connect(
                    [this] {
                        saveNow();
                        return false;
                    },
                    kSaveDelayMs);
                return;
            }
        }
    });
    column_.pack_start(*view_, false, true);
    column_.show_all();
    showMessage("");
    if (focusOnOpen_) {
        view_->grab_focus();
    }
    if (onShown_) {
        onShown_();
    }
}

std::vector<std::string> ThoughtEditorPage::blockTexts() const {
    std::vector<std::string> out;
    if (editor_) {
        for (std::size_t i = 0; i < editor_->document().size(); ++i) {
            out.push_back(editor_->document().at(i)->text.toUtf8());
        }
    }
    return out;
}

void ThoughtEditorPage::spotlightBlock(std::size_t index) {
    if (!editor_ || !view_ || index >= editor_->document().size()) {
        return;
    }
    const std::string id = editor_->document().at(index)->id;
    view_->setSpotlight(id);
    scrollToSpotlight_.disconnect();
    // The block's rectangle is known only after the view's first layout pass.
    scrollToSpotlight_ = Glib::signal_idle().connect([this, id] {
        for (const auto& block : view_->blockRects()) {
            if (block.nodeId == id) {
                auto adjustment = scroller_.get_vadjustment();
                adjustment->set_value(
                    std::max(0.0, block.rect.y - adjustment->get_page_size() * 0.2));
            }
        }
        return false;
    });
}

void ThoughtEditorPage::tapBelowDocument() {
    if (!editor_ || !view_ || editor_->document().empty()) {
        return;
    }
    const BlockPtr last = editor_->document().blocks().back();
    std::vector<RequestPtr> requests;
    if (last->isTextBlock() && !last->isCodeBlock()) {
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({last->id, last->text.length()});
        requests.push_back(place);
    } else {
        auto paragraph = makeParagraph(AttributedText());
        auto insert = std::make_shared<InsertNodeRequest>();
        insert->index = editor_->document().size();
        insert->block = paragraph;
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({paragraph->id, 0});
        requests = {insert, place};
    }
    view_->submit(requests);
    view_->grab_focus();
}

void ThoughtEditorPage::saveNow() {
    if (!unsaved_ || !row_ || !editor_ || !repository_) {
        return;
    }
    unsaved_ = false;
    const auto snapshot =
        ThoughtDraftSnapshot::fromEditor(row_->title.value_or(""), editor_->document(), cache_);
    db::Thought row = *row_;
    row.body = snapshot.markdown;
    row.bodyJson = snapshot.bodyJson;
    row.bodyFormat = snapshot.bodyFormat;
    row.bodyPlaintext = snapshot.plaintext;
    row_ = row;
    spawn(writeThought(repository_, std::move(row)), "saving a note");
}

}  // namespace kestrova::thought_editor::view
