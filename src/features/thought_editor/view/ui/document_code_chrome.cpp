// The code blocks' corner controls (language chip with its menu, copy button): one chrome per
// code block, placed in the text window at the block's top-right corner and kept in step with
// the block; detection results re-colour the block.
#include <gtkmm/clipboard.h>

#include "document/note_edit_commands.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/code_requests/code_block_requests.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

void DocumentView::syncCodeChrome(const std::vector<ChangeEvent>* events,
                                  std::span<const InsertedRun> runs) {
    const auto& doc = editor_.document();
    auto ensure = [&](const BlockPtr& block) {
        // No chrome to drop: a paste of many lines does not look each of them up.
        if (!block->isCodeBlock() && chromes_.empty()) {
            return;
        }
        auto found = chromes_.find(block->id);
        if (!block->isCodeBlock()) {
            if (found != chromes_.end()) {
                remove(*found->second);  // managed: destroyed with its removal
                chromes_.erase(found);
                detectedLanguages_.erase(block->id);
            }
            return;
        }
        code::CodeBlockChrome* chrome = nullptr;
        if (found == chromes_.end()) {
            const std::string id = block->id;
            code::CodeBlockChrome::Actions actions;
            // Stored only while the block is still code (a menu choice can land after an
            // edit turned it into text).
            actions.setLanguage = [this, id](std::optional<std::string> language) {
                submit(code::setCodeLanguageRequests(editor_.document(), id, language));
            };
            actions.copyText = [this](const std::string& text) {
                if (!(hooks_.contentHidden && hooks_.contentHidden())) {
                    Gtk::Clipboard::get()->set_text(text);
                }
            };
            actions.languageChanged = [this, id] {
                auto it = chromes_.find(id);
                if (it == chromes_.end()) {
                    return;
                }
                detectedLanguages_[id] = it->second->effectiveLanguage().value_or("");
                if (auto line = binding_->lineOf(id, editor_.document().indexOf(id))) {
                    binding_->retagLine(*line);
                }
            };
            chrome = Gtk::manage(new code::CodeBlockChrome(std::move(actions)));
            chrome->setLook(tags_->style().codeChrome);
            chromes_[block->id] = chrome;
            add_child_in_window(*chrome, Gtk::TEXT_WINDOW_TEXT, 0, 0);
            chrome->show_all();
        } else {
            chrome = found->second;
        }
        const auto language =
            chrome->update(code::storedCodeLanguage(*block), block->text.toUtf8());
        const std::string effective = language.value_or("");
        if (!code::storedCodeLanguage(*block) && detectedLanguages_[block->id] != effective) {
            detectedLanguages_[block->id] = effective;
            if (auto line = binding_->lineOf(block->id, doc.indexOf(block->id))) {
                binding_->retagLine(*line);
            }
        }
    };
    if (events == nullptr) {
        for (const auto& block : doc.blocks()) {
            if (block->isCodeBlock() || chromes_.count(block->id)) {
                ensure(block);
            }
        }
    } else {
        // A run's blocks are new, so none has a chrome to drop; one without code needs none.
        const auto withoutCode = [](const InsertedRun& run) { return !run.anyCode; };
        forEachEventOutsideRuns(*events, runs, withoutCode, [&](const ChangeEvent& e) {
            if (e.type == ChangeType::SelectionChanged) {
                return true;
            }
            // The event's index first: a look-up by id of every line of a long paste built and
            // searched the document's id index for each.
            BlockPtr block = e.index < doc.size() && doc.at(e.index)->id == e.nodeId
                                 ? doc.at(e.index)
                                 : doc.byId(e.nodeId);
            if (block) {
                ensure(block);
            } else if (auto found = chromes_.find(e.nodeId); found != chromes_.end()) {
                remove(*found->second);
                chromes_.erase(found);
                detectedLanguages_.erase(e.nodeId);
            }
            return true;
        });
    }
    placeCodeChrome();
}

void DocumentView::placeCodeChrome() {
    const auto& doc = editor_.document();
    for (const auto& [id, chrome] : chromes_) {
        auto line = binding_->lineOf(id, doc.indexOf(id));
        if (!line) {
            continue;
        }
        int y = 0;
        int height = 0;
        get_line_yrange(get_buffer()->get_iter_at_line(*line), y, height);
        int width = 0;
        int natural = 0;
        chrome->get_preferred_width(width, natural);
        const int x = std::max(0, contentWidth() - natural - 4);
        move_child(*chrome, x, y + 2);
    }
}

}  // namespace kestrova::thought_editor::view
