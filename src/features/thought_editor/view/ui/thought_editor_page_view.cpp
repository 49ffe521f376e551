// The document view the page shows: made again for every document the state hands over, with
// the hooks it calls back through and the helpers that work on it (the caret's popups, the block
// drag, the e-mail buttons and the selection toolbar).
#include "design/widgets/keyboard_focus.h"
#include "document/editor_clipboard.h"
#include "document/markdown_extensions.h"
#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

// The pop-ups and helpers that belong to one document view (its menus, panels, drag and address
// buttons), let go of before the view is rebuilt or the page goes.
void ThoughtEditorPage::dropViewHelpers() {
    slashUpdate_.disconnect();
    wikiPanel_.reset();
    drag_.reset();
    selectionToolbar_.reset();
    emailRefresh_.disconnect();
    emails_.reset();
    slashMenu_.reset();
}

void ThoughtEditorPage::rebuildView() {
    // The title moves into the new view with the text: an undo in the title keeps its caret.
    const bool titleHadFocus = title_.is_focus();
    // Focus inside the view (a table cell's field, a table's grid) goes with the widget the new
    // view replaces: the text takes it, or the next keys (a second Ctrl+Z) would go nowhere.
    const bool hadFocus = view_ && !titleHadFocus && design::keyboardWithin(*view_);
    linkHold_.cancel();
    holdTimer_.disconnect();
    hideLinkTooltip();
    dropViewHelpers();
    if (view_) {
        dropView();
    }
    if (!media_ && options_.mediaHost) {
        media_ = options_.mediaHost(*state_);
    }
    view_ = std::make_unique<DocumentView>(state_->editor(), documentViewHooks());
    if (options_.linkPeek) {
        linkPeek_ = options_.linkPeek(*view_);
    }
    connectViewSignals();
    view_->set_editable(!state_->isPreviewingRemoteChange());
    ai_->viewRebuilt();
    attachLinkHold();
    attachInsightSourceDrop();
    attachCaretPopups();
    attachBlockDrag();
    attachSelectionHelpers();
    const int inset = readingColumnFor(options_.embedded).sideInset;
    view_->set_left_margin(inset);
    view_->set_right_margin(inset);
    view_->footer().pack_start(insightSectionSlot_, false, false);
    view_->header().pack_start(titleBlock_, false, false);
    // The rest of the page below the text takes clicks as the document's end.
    view_->setRoomBelowText(kRoomBelowDocument);
    reading_->add(*view_);
    reading_->show_all();
    onFindChanged(std::nullopt);
    if (hadFocus) {
        view_->grab_focus();
    } else if (titleHadFocus) {
        title_.grab_focus();
    }
    if (onShown_) {
        onShown_();
    }
}

DocumentViewHooks ThoughtEditorPage::documentViewHooks() {
    DocumentViewHooks hooks;
    hooks.tapBelowText = [this] { tapBelowDocument(); };
    hooks.contentHidden = [this] {
        const auto& row = state_->currentThought();
        return row && row->isSensitive && options_.vaultHidden && options_.vaultHidden();
    };
    hooks.showMessage = [this](const std::string& message) { showToast(message); };
    hooks.citationTooltip = [this](int n) -> std::optional<std::string> {
        return citationLabel(n);
    };
    hooks.openInternalLink = [this](const std::string& url) {
        hideLinkTooltip();
        openInternalLink(url);
    };
    hooks.openInternalLinkInNewPane = [this](const std::string& url) {
        hideLinkTooltip();
        openInternalLink(url, true);
    };
    hooks.runHistory = [this](bool redo) { stepHistory(redo); };
    hooks.inputGuard = &state_->deadKeyImeGuard();
    hooks.calculatorSettings = options_.calculatorSettings;
    addMediaHooks(hooks);
    hooks.caretPopupShown = [this] {
        return (slashMenu_ && slashMenu_->isShown()) || (wikiPanel_ && wikiPanel_->isShown());
    };
    if (thoughts_ != nullptr) {
        hooks.pickNoteLink =
            [this](std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
                pickLinkTarget(std::move(done));
            };
    }
    hooks.selectionChanged = [this] {
        scheduleSlashMenuUpdate();
        ai_->revealLanded();
        rememberPlaceSoon();
    };
    // Inside a table cell the panel reads the cell's field, and its keys come from there.
    hooks.handleWikiLinkKey = [this](GdkEventKey* event) {
        return wikiPanel_ && wikiPanel_->handleKey(event);
    };
    hooks.inlineTargetChanged = [this](std::shared_ptr<WikiLinkInlineTarget> target) {
        if (wikiPanel_) {
            wikiPanel_->setInlineTarget(std::move(target));
            wikiPanel_->check();
        }
    };
    hooks.documentChanged = [this] {
        findBar_->refresh();
        if (emails_) {
            emails_->documentChanged();
        }
        scheduleEmailRefresh();
        scheduleSlashMenuUpdate();
        rememberPlaceSoon();
    };
    if (options_.linkPeek) {
        hooks.linkHovered = [this](const std::string* url, const Gdk::Rectangle& box,
                                   bool modifierHeld) {
            if (linkPeek_) {
                linkPeek_(url, box, modifierHeld);
            }
        };
    }
    return hooks;
}

void ThoughtEditorPage::addMediaHooks(DocumentViewHooks& hooks) {
    if (!media_) {
        return;
    }
    hooks.createMediaWidget = media_->createWidget;
    hooks.updateMediaWidget = media_->updateWidget;
    hooks.pasteFiles = media_->pasteFiles;
    hooks.clipboardPicture = media_->clipboardPicture;
    if (media_->assetsAreLocal) {
        hooks.fragmentAssetsAreLocal = [media = media_](const Document& document,
                                                        std::function<void(bool)> done) {
            std::vector<std::string> ids;
            for (const auto& block : document.blocks()) {
                for (auto& id : mediaReferencesOf(*block)) {
                    ids.push_back(std::move(id));
                }
            }
            media->assetsAreLocal(std::move(ids), std::move(done));
        };
    }
    hooks.dropFiles = media_->dropFiles;
}

void ThoughtEditorPage::connectViewSignals() {
    view_->signal_focus_in_event().connect([this](GdkEventFocus*) {
        state_->setDocumentFocused(true);
        return false;
    });
    view_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        state_->setDocumentFocused(false);
        return false;
    });
    view_->signal_key_press_event().connect([this](GdkEventKey* e) { return onKeyPress(e); },
                                            false);
    view_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        scheduleSlashMenuUpdate();
        return false;
    });
}

void ThoughtEditorPage::attachCaretPopups() {
    slashMenu_ = std::make_unique<SlashMenuPopup>(
        overlay_, *view_, [this](const SlashCommand& command) { applySlashCommand(command); });
    WikiLinkPanelHost wikiHost;
    wikiHost.thoughts = thoughts_;
    wikiHost.openNote = [this] { return state_->currentThought(); };
    wikiHost.includeSensitive = [this] {
        return !(options_.vaultHidden && options_.vaultHidden());
    };
    wikiHost.search = options_.wikiLinkSearch;
    wikiHost.recommended = options_.recommendedLinks;
    wikiPanel_ = std::make_unique<WikiLinkPanel>(overlay_, *view_, std::move(wikiHost));
}

void ThoughtEditorPage::attachBlockDrag() {
    drag_ = std::make_unique<BlockDragController>(*view_, &scroller_);
    if (media_ && media_->setStartBlockDrag) {
        media_->setStartBlockDrag([this](const std::string& nodeId, double xRoot, double yRoot) {
            return drag_ && drag_->startBlockAt(nodeId, xRoot, yRoot);
        });
    }
    if (media_) {
        drag_->setDraggedBlockHandler([this](const std::string* nodeId) {
            if (media_ && media_->blockDragged) {
                media_->blockDragged(nodeId);
            }
        });
        drag_->setPreviewImageProvider(
            [this](const std::string& nodeId) -> Cairo::RefPtr<Cairo::ImageSurface> {
                if (media_ && media_->blockDragImage) {
                    return media_->blockDragImage(nodeId);
                }
                return {};
            });
    }
    drag_->setPreviewHandler([this](const std::string* text, double x, double y) {
        if (selectionToolbar_ && text != nullptr) {
            selectionToolbar_->hide();  // a drag hides the toolbar
        }
        if (text != nullptr) {  // and ends a hold on a link
            linkHold_.cancel();
            holdTimer_.disconnect();
            hideLinkTooltip();
        }
        if (emails_) {
            emails_->setHidden(text != nullptr);
        }
        showDragPreview(text, drag_->previewImage(), x, y);
    });
}

void ThoughtEditorPage::attachSelectionHelpers() {
    emails_ = std::make_unique<EmailCopyButtons>(*view_, options_.emailCopyButton);
    view_->signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleEmailRefresh(); });
    scheduleEmailRefresh();
    selectionToolbar_ = std::make_unique<SelectionToolbar>(
        *view_, [this](std::function<void(std::string)> answer) { askForLink(std::move(answer)); });
    // Not over the match the find bar selected, also after the bar closed, until the selection
    // moves on.
    selectionToolbar_->setSuppressed([this] {
        if (findSelection_ && state_->editor().selection() != findSelection_) {
            findSelection_.reset();
        }
        return findSelection_.has_value();
    });
}

void ThoughtEditorPage::dropView() {
    // The slot is the page's own: it outlives every view that shows it.
    if (Gtk::Container* footer = insightSectionSlot_.get_parent()) {
        footer->remove(insightSectionSlot_);
    }
    if (Gtk::Container* header = titleBlock_.get_parent()) {
        header->remove(titleBlock_);
    }
    reading_->remove();
    linkPeek_ = nullptr;
    view_.reset();
}

void ThoughtEditorPage::tapBelowDocument() {
    if (!view_ || state_->document().empty()) {
        return;
    }
    const BlockPtr last = state_->document().blocks().back();
    std::vector<RequestPtr> requests;
    if (last->isTextBlock() && !last->isCodeBlock()) {
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({last->id, last->text.length()});
        requests.push_back(place);
    } else {
        auto paragraph = makeParagraph(AttributedText());
        auto insert = std::make_shared<InsertNodeRequest>();
        insert->index = state_->document().size();
        insert->block = paragraph;
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({paragraph->id, 0});
        requests = {insert, place};
    }
    view_->submit(requests);
    view_->grab_focus();
}

}  // namespace kestrova::thought_editor::view
