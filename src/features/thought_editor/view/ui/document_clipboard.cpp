// The clipboard half of the document view: copy and cut write the app's fragment format, HTML
// and plain text (pictures alone only the fragment); paste takes, of what the owner offers, the
// fragment, then HTML (ours or another program's), then pictures and files, then plain text,
// and Ctrl+Shift+V takes the plain text only.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>

#include "design/widgets/copy_feedback_port.h"
#include "document/editor_clipboard.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/clipboard_guard.h"
#include "features/thought_editor/view/paste_sources.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/paste_preparer.h"

namespace kestrova::thought_editor::view {
namespace {

bool hasPictures(const Document& document) {
    for (std::size_t i = 0; i < document.size(); ++i) {
        const auto kind = document.at(i)->kind;
        if (kind == BlockKind::Image || kind == BlockKind::ImageRow) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DocumentView::handleClipboardKey(GdkEventKey* event) {
    const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                           GDK_SUPER_MASK | GDK_META_MASK);
    if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) &&
        gdk_keyval_to_lower(event->keyval) == GDK_KEY_v) {
        pasteClipboard(false);
        return true;
    }
    return false;
}

void DocumentView::copySelection(bool cut) {
    flushSelection();
    const bool hidden = hooks_.contentHidden && hooks_.contentHidden();
    const auto selection = editor_.selection();
    if (hidden || !selection) {
        return;  // a locked note's text never reaches the clipboard, and is not cut either
    }
    std::optional<ClipboardContent> content;
    try {
        content = clipboardContentFor(editor_.document(), *selection, hidden);
    } catch (const std::exception& e) {
        g_warning("clipboard write failed: %s", e.what());
        if (hooks_.showMessage) {
            hooks_.showMessage(cut ? "Unable to cut selection" : "Unable to copy selection");
        }
        return;
    }
    if (!content) {
        return;
    }
    // The chip goes beside the caret as it was when the copy was asked for.
    std::optional<Gdk::Rectangle> copiedAt;
    if (const auto caret = caretRect()) {
        copiedAt = Gdk::Rectangle(static_cast<int>(caret->x), static_cast<int>(caret->y),
                                  std::max(1, static_cast<int>(caret->width)),
                                  std::max(1, static_cast<int>(caret->height)));
    }
    if (content->imageAssetIds.empty() || !hooks_.clipboardPicture) {
        finishCopy(std::move(*content), *selection, cut, copiedAt);
        return;
    }
    // The first picture's bytes go on the clipboard with the rest, once they are read.
    const std::string first = content->imageAssetIds.front();
    hooks_.clipboardPicture(
        first, [this, alive = alive_, content = std::move(*content), copied = *selection, cut,
                copiedAt](std::vector<ClipboardPicture> pictures) mutable {
            if (!*alive) {
                return;
            }
            content.pictures = std::move(pictures);
            finishCopy(std::move(content), copied, cut, copiedAt);
        });
}

void DocumentView::finishCopy(ClipboardContent content, const DocumentSelection& copied, bool cut,
                              std::optional<Gdk::Rectangle> copiedAt) {
    try {
        writeClipboard(content);
        bool confirmed = !cut;
        // Only the selection that went to the clipboard is cut.
        if (cut && get_editable() && editor_.selection() == copied) {
            if (!submit({std::make_shared<CutEditorSelectionRequest>()})) {
                submit({std::make_shared<DeleteSelectionRequest>()});
            }
            confirmed = true;
        }
        if (confirmed) {
            design::showCopiedFeedback(*this, cut ? "Selection cut" : "Selection copied", copiedAt);
        }
    } catch (const std::exception& e) {
        g_warning("clipboard write failed: %s", e.what());
        if (hooks_.showMessage) {
            hooks_.showMessage(cut ? "Unable to cut selection" : "Unable to copy selection");
        }
    }
}

void DocumentView::writeClipboard(const ClipboardContent& content) {
    std::vector<Gtk::TargetEntry> targets;
    for (const auto& target : clipboardTargetsFor(content)) {
        targets.emplace_back(target);
    }
    Gtk::Clipboard::get()->set(
        targets,
        [content](Gtk::SelectionData& data, guint) {
            const std::string target = data.get_target();
            for (const auto& picture : content.pictures) {
                if (picture.mimeType == target) {
                    data.set(target, 8, picture.bytes.data(),
                             static_cast<int>(picture.bytes.size()));
                    return;
                }
            }
            if (target == "text/html" || target == kEditorFragmentFormat) {
                data.set(target, 8, reinterpret_cast<const guint8*>(content.html.data()),
                         static_cast<int>(content.html.size()));
            } else {
                data.set_text(content.text);
            }
        },
        [] {});
}

void DocumentView::pasteText(const std::string& text, bool parseMarkdown) {
    if (text.empty()) {
        return;
    }
    if (!pastePreparer_) {
        pastePreparer_ = std::make_unique<PastePreparer>([this](PastePreparer::Landing landing) {
            // The buffer keeps the blocks held on the thread instead of taking a hold on each.
            binding_->offerBlocks(std::move(landing.blocks));
            pasteTextNow(std::move(landing.text), landing.parseMarkdown,
                         std::move(landing.prepared));
            binding_->dropOffered();
        });
    }
    if (!pastePreparer_->take(text, parseMarkdown)) {
        pasteTextNow(text, parseMarkdown, nullptr);
    }
}

bool DocumentView::pastePending() const {
    return pastePreparer_ && pastePreparer_->pending();
}

void DocumentView::landPendingPastes() {
    if (pastePreparer_) {
        pastePreparer_->landAll();
    }
}

void DocumentView::pasteTextNow(std::string text, bool parseMarkdown,
                                std::shared_ptr<PreparedTextPaste> prepared) {
    std::vector<RequestPtr> requests;
    if (!editor_.selection()) {
        // No caret (a paste from the page's menu): the text goes to the end of the note.
        const auto& document = editor_.document();
        if (document.empty() || !document.blocks().back()->isTextBlock()) {
            return;
        }
        const auto& last = document.blocks().back();
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({last->id, last->text.length()});
        requests.push_back(place);
    }
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    if (prepared) {
        prepared->text = std::move(text);  // handed on, not copied
    } else {
        paste->text = std::move(text);
    }
    paste->parseMarkdown = parseMarkdown;
    paste->prepared = prepared;
    requests.push_back(paste);
    if (submit(requests)) {
        return;
    }
    // An editor without the note's handlers: the standard paste at the caret.
    if (const auto& selection = editor_.selection()) {
        auto plain = std::make_shared<PasteRequest>();
        plain->text = prepared ? prepared->text : paste->text;
        plain->position = selection->extent;
        submit({plain});
    }
}

bool DocumentView::pasteDocument(Document document) {
    if (document.empty()) {
        return false;
    }
    std::vector<RequestPtr> requests;
    if (!editor_.selection()) {
        const auto& blocks = editor_.document().blocks();
        if (blocks.empty() || !blocks.back()->isTextBlock()) {
            return false;
        }
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection =
            DocumentSelection::collapsed({blocks.back()->id, blocks.back()->text.length()});
        requests.push_back(place);
    }
    auto paste = std::make_shared<PasteEditorDocumentAtSelectionRequest>();
    paste->document = std::move(document);
    requests.push_back(paste);
    return submit(requests);
}

void DocumentView::pasteClipboard(bool parseMarkdown) {
    if (!get_editable()) {
        return;
    }
    flushSelection();
    // The offered targets first: only what the owner offers is asked for.
    Gtk::Clipboard::get()->request_targets(
        [this, alive = alive_, parseMarkdown](const std::vector<Glib::ustring>& offered) {
            if (!*alive) {
                return;
            }
            const std::vector<std::string> targets(offered.begin(), offered.end());
            pasteFrom(pasteSourcesFor(targets, !parseMarkdown, bool(hooks_.pasteFiles)), 0,
                      parseMarkdown);
        });
}

void DocumentView::pasteFrom(std::vector<PasteSource> sources, std::size_t at, bool parseMarkdown) {
    if (at >= sources.size()) {
        return;  // nothing usable: nothing is pasted
    }
    auto clipboard = Gtk::Clipboard::get();
    auto next = [this, alive = alive_, sources, at, parseMarkdown] {
        if (*alive) {
            pasteFrom(sources, at + 1, parseMarkdown);
        }
    };
    const auto bytesOf = [](const Gtk::SelectionData& data) {
        return data.get_length() > 0 ? data.get_data_as_string() : std::string();
    };
    switch (sources[at]) {
        case PasteSource::fragment:
            // Its pictures are re-used only when they belong to this note.
            clipboard->request_contents(
                std::string(kEditorFragmentFormat),
                [this, alive = alive_, next, bytesOf](const Gtk::SelectionData& data) {
                    if (!*alive) {
                        return;
                    }
                    const std::string text = bytesOf(data);
                    if (text.empty() || !isPastableText(text)) {
                        next();
                        return;
                    }
                    Document document = documentFromClipboardHtml(text);
                    if (!hasPictures(document)) {
                        if (!pasteDocument(std::move(document))) {
                            next();
                        }
                        return;
                    }
                    if (!hooks_.fragmentAssetsAreLocal) {
                        next();
                        return;
                    }
                    // Pictures of another note come back from their bytes as new pictures.
                    auto shared = std::make_shared<Document>(std::move(document));
                    hooks_.fragmentAssetsAreLocal(
                        *shared, [this, alive = alive_, next, shared](bool local) {
                            if (*alive && !(local && pasteDocument(std::move(*shared)))) {
                                next();
                            }
                        });
                });
            return;
        case PasteSource::html:
            // Our HTML (blocks copied from a note) comes back as its exact blocks, another
            // program's (a browser's, an office program's) as the blocks its markup reads as;
            // HTML that reads as nothing goes on to the pictures and the plain text.
            clipboard->request_contents(
                "text/html", [this, alive = alive_, next, bytesOf](const Gtk::SelectionData& data) {
                    if (!*alive) {
                        return;
                    }
                    const std::string text = bytesOf(data);
                    if (!isPastableText(text)) {
                        next();
                        return;
                    }
                    ClipboardHtml pasted = readClipboardHtml(text);
                    Document rest = withoutPictureStandIns(pasted);
                    if (!pasted.pictures.empty() && hooks_.pasteFiles) {
                        // Pictures written into the markup are stored by the media host, which
                        // pastes the blocks with them.
                        hooks_.pasteFiles(
                            [this, alive, next, rest = std::move(rest)](bool taken) mutable {
                                if (*alive && !taken && !pasteDocument(std::move(rest))) {
                                    next();
                                }
                            });
                        return;
                    }
                    if (!pasted.pictures.empty() && hooks_.showMessage) {
                        hooks_.showMessage("Couldn't paste pictures here");
                    }
                    if (!pasteDocument(std::move(rest))) {
                        next();
                    }
                });
            return;
        case PasteSource::files:
            hooks_.pasteFiles([next](bool taken) {
                if (!taken) {
                    next();
                }
            });
            return;
        case PasteSource::text:
            clipboard->request_text(
                [this, alive = alive_, parseMarkdown](const Glib::ustring& text) {
                    if (*alive && isPastableText(text.raw())) {
                        pasteText(text, parseMarkdown);
                    }
                });
            return;
    }
}

}  // namespace kestrova::thought_editor::view
