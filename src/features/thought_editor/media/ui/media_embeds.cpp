/*
 * Connects the media blocks of a document with the editor, the asset store, the clipboard and the
 * desktop. Picked, dropped and pasted files end in insertFiles(), which starts a coroutine that
 * inserts them one after another; other methods change or remove blocks through the editor, or put
 * a stored picture on the clipboard. Methods that work on the document do nothing while no editor
 * is set, and setEditor() may change it at any time. Dialogs, the file picker and the opener are
 * functions in the context, with defaults filled in by the constructor. Work that finishes later
 * holds a copy of `alive_` and checks it before it touches this object.
 */
#include "features/thought_editor/media/ui/media_embeds.h"

#include <utility>

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <fstream>
#include <iterator>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "document/document.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_actions.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_transfer.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"

namespace kestrova::media {

using thought_editor::BlockKind;
using thought_editor::BlockPtr;

// The editor is taken out of the context first, so setEditor() sees a change from none to the
// given one and registers the listener itself. After that, each missing function gets a default,
// so the methods below can call these without a check. The toast, the size question and the asset
// repository get none and are tested where they are used.
MediaEmbeds::MediaEmbeds(MediaEmbedContext context) : context_(std::move(context)) {
    thought_editor::Editor* editor = std::exchange(context_.editor, nullptr);
    setEditor(editor);
    if (!context_.downloads) {
        context_.downloads = idleMediaDownloadSource();
    }
    if (!context_.pickFile) {
        context_.pickFile = &pickFileWithChooser;
    }
    if (!context_.openFile) {
        // Captures copies of the flag and the toast instead of `this`, so the function can still
        // be called after this object is gone; a failure is then not announced.
        context_.openFile = [alive = alive_, toast = context_.toast](const std::string& path) {
            const auto failure = openWithDesktop(path);
            if (failure && *alive && toast) {
                toast(*failure, true);
            }
        };
    }
    if (!context_.showPreview) {
        context_.showPreview = [](Gtk::Widget& parent, AttachmentPreviewContent content,
                                  std::function<void()> openExternally) {
            showAttachmentPreview(parent, std::move(content), std::move(openExternally));
        };
    }
    if (!context_.confirmDeletion) {
        // run() spins a nested main loop and returns once the question is answered. Closing the
        // dialog gives a response other than ACCEPT, so it counts as "no".
        context_.confirmDeletion = [](Gtk::Widget& parent, const std::string& title,
                                      const std::string& message) {
            Gtk::MessageDialog dialog(title, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
            // get_toplevel() returns the topmost widget even when that is no window, hence the
            // checked cast.
            if (auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel())) {
                dialog.set_transient_for(*window);
            }
            dialog.set_secondary_text(message);
            dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
            dialog.add_button("Delete", Gtk::RESPONSE_ACCEPT)
                ->get_style_context()
                ->add_class("destructive-action");
            return dialog.run() == Gtk::RESPONSE_ACCEPT;
        };
    }
    if (!context_.askImageSource) {
        // Gives three different answers: the typed text for Save, an empty string for Remove, and
        // no value for Cancel or a closed dialog. Callers rely on the last two being distinct,
        // since one clears the source and the other leaves it alone.
        context_.askImageSource = [](Gtk::Widget& parent,
                                     const std::string& current) -> std::optional<std::string> {
            Gtk::Dialog dialog("Image source", true);
            if (auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel())) {
                dialog.set_transient_for(*window);
            }
            Gtk::Label label("_Website URL", true);
            label.set_xalign(0);
            Gtk::Entry field;
            label.set_mnemonic_widget(field);
            field.set_placeholder_text("https://example.com/page");
            field.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
            field.set_text(current);
            field.set_activates_default(true);
            dialog.get_content_area()->set_spacing(6);
            dialog.get_content_area()->pack_start(label, false, false);
            dialog.get_content_area()->pack_start(field, true, true);
            dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
            // Remove is offered when there is a source to remove; one made of blanks does not
            // count.
            if (current.find_first_not_of(" \t\n") != std::string::npos) {
                dialog.add_button("Remove", Gtk::RESPONSE_REJECT)
                    ->get_style_context()
                    ->add_class("destructive-action");
            }
            dialog.add_button("Save", Gtk::RESPONSE_ACCEPT);
            // Together with set_activates_default() on the field, this makes Enter save.
            dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
            dialog.show_all();
            switch (dialog.run()) {
                case Gtk::RESPONSE_ACCEPT:
                    return field.get_text();
                case Gtk::RESPONSE_REJECT:
                    return std::string();
                default:
                    return std::nullopt;
            }
        };
    }
    if (!context_.confirmOpenExecutable) {
        // As with deletion, anything but a click on "Open" is a refusal, including Escape and
        // closing the dialog.
        context_.confirmOpenExecutable = [](Gtk::Widget& parent, const std::string& name) {
            auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel());
            Gtk::MessageDialog dialog("Open \"" + name + "\"?", false, Gtk::MESSAGE_WARNING,
                                      Gtk::BUTTONS_NONE, true);
            if (window != nullptr) {
                dialog.set_transient_for(*window);
            }
            dialog.set_secondary_text(
                "This file can run as a program. Open it only if you trust where it came from.");
            dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
            dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
            return dialog.run() == Gtk::RESPONSE_ACCEPT;
        };
    }
}

// The listener id belongs to the old editor, so it is removed there before the pointer is
// replaced. The old editor must therefore still exist when a new one, or null, is set. The signal
// also fires for null, so that listeners drop a selection they were showing.
void MediaEmbeds::setEditor(thought_editor::Editor* editor) {
    if (context_.editor != nullptr && editorListener_ != 0) {
        context_.editor->removeListener(editorListener_);
    }
    editorListener_ = 0;
    context_.editor = editor;
    if (context_.editor != nullptr) {
        // Any change in the editor emits the signal, not just a new selection: an edit can move
        // blocks into or out of the selected range, which isNodeSelected() works out from
        // positions.
        editorListener_ = context_.editor->addListener(
            [this](const std::vector<thought_editor::ChangeEvent>&) { selectionChanged_.emit(); });
    }
    selectionChanged_.emit();
}

void MediaEmbeds::setDraggedBlock(std::optional<std::string> nodeId) {
    // Setting the same block again, or none after none, emits nothing, so a drag may report its
    // block repeatedly.
    if (nodeId == draggedBlock_) {
        return;
    }
    draggedBlock_ = std::move(nodeId);
    draggedBlockChanged_.emit();
}

// Asks through a signal: a handler that knows the node puts its picture into `image`. The result
// is null when no handler does.
Cairo::RefPtr<Cairo::ImageSurface> MediaEmbeds::blockDragImage(const std::string& nodeId) {
    Cairo::RefPtr<Cairo::ImageSurface> image;
    blockDragImageWanted_.emit(nodeId, image);
    return image;
}

// Late callbacks are turned away by the flag, but the editor's listener holds a bare `this` and
// must be removed. The editor has to outlive this object, or be taken away first with
// setEditor(nullptr).
MediaEmbeds::~MediaEmbeds() {
    *alive_ = false;
    if (context_.editor != nullptr && editorListener_ != 0) {
        context_.editor->removeListener(editorListener_);
    }
}

void MediaEmbeds::selectNode(const std::string& nodeId) {
    if (context_.editor == nullptr || !context_.editor->document().byId(nodeId)) {
        return;
    }
    auto request = std::make_shared<thought_editor::ChangeSelectionRequest>();
    // Offsets 0 and 1 are the two sides of a block, so this range covers it whole.
    request->selection = thought_editor::DocumentSelection{{nodeId, 0}, {nodeId, 1}};
    request->changeType = "placeCaret";
    context_.editor->execute(request);
}

// Compares places in the document, so blocks between the two ends count as well. With the base at
// index 5 and the extent at 2, a selection made upwards, blocks 2 to 5 are selected. An end whose
// node is no longer in the document makes the answer false.
bool MediaEmbeds::isNodeSelected(const std::string& nodeId) const {
    if (context_.editor == nullptr || !context_.editor->selection()) {
        return false;
    }
    const auto& document = context_.editor->document();
    const auto& selection = *context_.editor->selection();
    const auto index = document.indexOf(nodeId);
    const auto base = document.indexOf(selection.base.nodeId);
    const auto extent = document.indexOf(selection.extent.nodeId);
    if (!index || !base || !extent) {
        return false;
    }
    return std::min(*base, *extent) <= *index && *index <= std::max(*base, *extent);
}

LocalMediaStore MediaEmbeds::store() const {
    return context_.mediaFolder ? LocalMediaStore(*context_.mediaFolder) : LocalMediaStore();
}

// Copies what an insertion needs, so that it can go on without reading this object. A later
// setEditor() does not redirect an insertion that has already started.
MediaInsertionPorts MediaEmbeds::insertionPorts() const {
    MediaInsertionPorts ports;
    ports.editor = context_.editor;
    ports.assets = context_.assets;
    ports.store = store();
    ports.openNoteId = context_.openNoteId;
    ports.toast = context_.toast;
    ports.confirmSize = context_.confirmFileSize;
    ports.scheduleReconcile = context_.scheduleReconcile;
    ports.editorAlive = alive_;
    return ports;
}

// Gtk::manage() leaves the widget's lifetime to the container it is put in. Null means the block
// has no media widget here: a kind not listed, or a file block without a url.
Gtk::Widget* MediaEmbeds::create(const BlockPtr& block) {
    switch (block->kind) {
        case BlockKind::Image:
            return Gtk::manage(new ImageBlockWidget(*this, block));
        case BlockKind::ImageRow:
            return Gtk::manage(new ImageRowWidget(*this, block));
        case BlockKind::Audio:
            return Gtk::manage(new AudioBlockWidget(*this, block));
        case BlockKind::File:
            if (block->url.empty()) {
                return nullptr;
            }
            return Gtk::manage(new FileBlockWidget(*this, block));
        default:
            return nullptr;
    }
}

// Keeps an image widget when the block is still an image with the same url, so that a change to
// its other data does not rebuild it. False means the widget cannot take the block over, which is
// the answer for rows, audio and files even when nothing has changed.
bool MediaEmbeds::update(Gtk::Widget& widget, const BlockPtr& block) {
    if (auto* image = dynamic_cast<ImageBlockWidget*>(&widget);
        image && block->kind == BlockKind::Image && block->url == image->block()->url) {
        image->setBlock(block);
        return true;
    }
    return false;
}

void MediaEmbeds::pickAndInsert(Gtk::Widget& parent, bool imagesOnly) {
    // The picker answers later, perhaps after this object is gone. A failure is announced; no file
    // and no failure, as after a cancel, passes silently.
    context_.pickFile(parent, imagesOnly, [this, alive = alive_, imagesOnly](PickResult picked) {
        if (!*alive) {
            return;
        }
        if (picked.failed) {
            if (context_.toast) {
                context_.toast(
                    imagesOnly ? "Could not open image picker" : "Could not open file picker",
                    true);
            }
            return;
        }
        if (!picked.file) {
            return;
        }
        std::vector<PickedAttachment> files;
        files.push_back(std::move(*picked.file));
        insertFiles(std::move(files));
    });
}

// The coroutine gets its data as parameters, not captures: parameters are copied into its frame,
// while the lambda itself ends with this method. Files go in one at a time, so they keep their
// order, and each has its own try, so one that fails does not hold back the rest.
void MediaEmbeds::insertFiles(std::vector<PickedAttachment> files) {
    auto run = [](MediaInsertionPorts ports, std::vector<PickedAttachment> files) -> Task<void> {
        for (auto& file : files) {
            try {
                auto inserting = insertPickedAttachment(ports, std::move(file));
                co_await std::move(inserting);
            } catch (const std::exception& e) {
                debugLog("Could not insert an attachment", {}, e.what());
                if (ports.toast) {
                    ports.toast("Could not insert attachment at current position", true);
                }
            }
        }
    };
    spawn(run(insertionPorts(), std::move(files)), "media insertion");
}

// Asks the clipboard in steps, each answered later: first the list of formats, then the HTML, then
// pictures or files. `done` gets true when the paste was taken as media, or refused with an
// explanation, and false when the caller should handle it some other way. It is not called if this
// object has gone in the meantime.
void MediaEmbeds::pasteFromClipboard(std::function<void(bool)> done) {
    auto clipboard = Gtk::Clipboard::get();
    clipboard->request_targets([this, alive = alive_, clipboard,
                                done = std::move(done)](const std::vector<Glib::ustring>& offered) {
        if (!*alive) {
            return;
        }
        // Pictures written into pasted HTML go in with its text, ahead of any other form of them
        // the clipboard's owner offers.
        if (std::find(offered.begin(), offered.end(), "text/html") == offered.end()) {
            pasteFileTargets(offered, done);
            return;
        }
        clipboard->request_contents(
            "text/html", [this, alive, offered, done](const Gtk::SelectionData& data) {
                if (!*alive) {
                    return;
                }
                const std::string html =
                    data.get_length() > 0 ? data.get_data_as_string() : std::string();
                // HTML that is empty, holds a NUL byte or is not valid UTF-8 is passed over.
                // UTF-16 text, for one, has NUL bytes in its markup. Such a paste, like HTML
                // without pictures, goes on to the other formats.
                if (!html.empty() && html.find('\0') == std::string::npos &&
                    g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr)) {
                    auto pasted = thought_editor::readClipboardHtml(html);
                    if (!pasted.pictures.empty()) {
                        pasteHtmlWithPictures(std::move(pasted));
                        done(true);
                        return;
                    }
                }
                pasteFileTargets(offered, done);
            });
    });
}

// Works from the list already fetched, so the formats are not asked for twice. It makes at most
// one request, for the first image format offered or else for the file list, and that request's
// callback calls `done`.
void MediaEmbeds::pasteFileTargets(const std::vector<Glib::ustring>& offered,
                                   std::function<void(bool)> done) {
    auto clipboard = Gtk::Clipboard::get();
    const auto alive = alive_;
    const auto has = [&](const std::string& target) {
        return std::find(offered.begin(), offered.end(), target) != offered.end();
    };
    // A picture first, in the order of the image formats.
    for (const auto& mime : droppedImageMimeTypes()) {
        if (!has(mime)) {
            continue;
        }
        clipboard->request_contents(mime,
                                    [this, alive, mime, done](const Gtk::SelectionData& data) {
                                        if (!*alive) {
                                            return;
                                        }
                                        // An empty answer ends the paste with false; the other
                                        // offered image formats are not tried.
                                        if (data.get_length() <= 0) {
                                            done(false);
                                            return;
                                        }
                                        const auto* raw = data.get_data();
                                        PickedAttachment file;
                                        // The selection data belongs to GTK and lasts just for
                                        // this callback, so the bytes are copied out.
                                        file.bytes.assign(raw, raw + data.get_length());
                                        file.mimeType = mime;
                                        file.fileName = defaultPastedImageName();
                                        insertFiles({std::move(file)});
                                        done(true);
                                    });
        return;
    }
    // Files copied in a file manager: the first local one.
    if (has("text/uri-list")) {
        clipboard->request_uris([this, alive, done](const std::vector<Glib::ustring>& uris) {
            if (!*alive) {
                return;
            }
            // Takes the first file that can be inserted and ignores those after it. Remote
            // locations, files whose size cannot be read and empty files are passed over.
            for (const auto& uri : uris) {
                const auto file = Gio::File::create_for_uri(uri);
                if (!file->is_native() || file->get_path().empty()) {
                    continue;
                }
                std::error_code ec;
                const auto size = std::filesystem::file_size(file->get_path(), ec);
                if (ec || size == 0) {
                    continue;
                }
                // The size is checked before the file is read, so a huge one is never loaded. A
                // file of exactly the limit is refused too.
                if (size >= static_cast<std::uintmax_t>(kMaxSyncableFileBytes)) {
                    // The file pasted is refused, and explained; its path is not pasted
                    // as text instead.
                    refuseTooLarge({static_cast<std::int64_t>(size)});
                    done(true);
                    return;
                }
                std::ifstream in(file->get_path(), std::ios::binary);
                PickedAttachment picked;
                picked.bytes.assign(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
                picked.fileName = file->get_basename();
                picked.mimeType = effectiveMimeType(std::nullopt, picked.fileName);
                // A file that could not be opened also ends up here without bytes, and the next
                // one is tried.
                if (picked.bytes.empty()) {
                    continue;
                }
                insertFiles({std::move(picked)});
                done(true);
                return;
            }
            done(false);
        });
        return;
    }
    done(false);
}

// Moves the caret first, because insertFiles() takes no position of its own. Without `at`,
// mediaInsertionPoint() decides from the document alone; when it finds no point, the selection
// stays as it is. A picture dropped as bytes goes ahead of the files given by path.
void MediaEmbeds::insertDropped(const std::vector<std::string>& paths,
                                const std::string& imageMimeType,
                                std::vector<std::uint8_t> imageBytes,
                                std::optional<thought_editor::DocumentPosition> at) {
    if (context_.editor != nullptr) {
        const auto point = mediaInsertionPoint(
            context_.editor->document(),
            at ? std::optional(thought_editor::DocumentSelection::collapsed(*at)) : std::nullopt);
        if (point) {
            auto caret = std::make_shared<thought_editor::ChangeSelectionRequest>();
            caret->selection = thought_editor::DocumentSelection::collapsed(*point);
            context_.editor->execute(caret);
        }
    }
    std::vector<PickedAttachment> files;
    std::vector<std::int64_t> tooLarge;
    if (!imageBytes.empty()) {
        files.push_back({std::move(imageBytes), imageMimeType, defaultPastedImageName()});
    }
    for (const auto& path : paths) {
        // With an error code, these calls report a bad path instead of throwing, so one bad path
        // does not stop the rest of the drop. Folders are passed over as well.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size == 0) {
            continue;
        }
        if (size >= static_cast<std::uintmax_t>(kMaxSyncableFileBytes)) {
            tooLarge.push_back(static_cast<std::int64_t>(size));  // never read into memory
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        PickedAttachment file;
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        file.fileName = std::filesystem::path(path).filename().string();
        file.mimeType = effectiveMimeType(std::nullopt, file.fileName);
        if (!file.bytes.empty()) {
            files.push_back(std::move(file));
        }
    }
    // Read before the list is moved away, since it is needed again below to keep back the general
    // hint.
    const bool refused = !tooLarge.empty();
    if (refused) {
        refuseTooLarge(std::move(tooLarge));
    }
    if (files.empty()) {
        // Files refused for their size were explained already.
        if (context_.toast && !refused) {
            context_.toast("Drop files to insert", false);
        }
        return;
    }
    insertFiles(std::move(files));
}

// Tells the user about files that are not going in. Without a size dialog, one toast stands for
// however many there are.
void MediaEmbeds::refuseTooLarge(std::vector<std::int64_t> byteCounts) {
    if (!context_.confirmFileSize) {
        if (context_.toast) {
            context_.toast(
                "File Too Large: this file won't be synced, it's too large for your current plan",
                true);
        }
        return;
    }
    auto run = [](std::function<Task<bool>(std::int64_t)> confirm,
                  std::vector<std::int64_t> counts) -> Task<void> {
        // The dialogs come one after another, each waiting for the last. Their answers are not
        // used, because these files stay out either way.
        for (const std::int64_t count : counts) {
            auto asking = confirm(count);
            co_await std::move(asking);
        }
    };
    spawn(run(context_.confirmFileSize, std::move(byteCounts)), "file size notice");
}

// Nothing is asked or removed when the node is gone or deletionTextsFor() has no texts for it. The
// false asks for the wording for a whole block.
void MediaEmbeds::deleteBlock(Gtk::Widget& parent, const std::string& nodeId) {
    if (context_.editor == nullptr) {
        return;
    }
    const auto block = context_.editor->document().byId(nodeId);
    const auto texts = block ? deletionTextsFor(*block, false) : std::nullopt;
    if (texts && context_.confirmDeletion(parent, texts->title, texts->message)) {
        deleteMediaNode(*context_.editor, nodeId);
    }
}

void MediaEmbeds::deleteRowItem(Gtk::Widget& parent, const std::string& nodeId, std::size_t index) {
    if (context_.editor == nullptr) {
        return;
    }
    const auto block = context_.editor->document().byId(nodeId);
    // The true asks for the wording for one picture of a row; the rest follows deleteBlock().
    const auto texts = block ? deletionTextsFor(*block, true) : std::nullopt;
    if (texts && context_.confirmDeletion(parent, texts->title, texts->message)) {
        deleteImageRowItem(*context_.editor, nodeId, index);
    }
}

void MediaEmbeds::ungroupRow(const std::string& nodeId) {
    if (context_.editor != nullptr) {
        ungroupImageRow(*context_.editor, nodeId);
    }
}

void MediaEmbeds::pair(const std::string& targetId, const std::string& droppedId) {
    if (context_.editor == nullptr) {
        return;
    }
    // Of the possible results, this one is explained to the user; the others pass without a
    // message.
    if (pairImages(*context_.editor, targetId, droppedId) == PairResult::refusedUnmanaged &&
        context_.toast) {
        context_.toast("Only managed images can be paired", true);
    }
}

// Waits until the current event has been handled, so that a drop handler is not still at work in a
// widget which the pairing may replace. The ids are copied for the same delay.
void MediaEmbeds::pairSoon(const std::string& targetId, const std::string& droppedId) {
    Glib::signal_idle().connect_once([this, alive = alive_, targetId, droppedId] {
        if (*alive) {
            pair(targetId, droppedId);
        }
    });
}

void MediaEmbeds::editImageSource(Gtk::Widget& parent, const std::string& nodeId) {
    if (context_.editor == nullptr) {
        return;
    }
    const auto block = context_.editor->document().byId(nodeId);
    if (!block || block->kind != BlockKind::Image) {
        return;
    }
    // No answer leaves the source as it was. An answer of blanks, or the empty string from Remove,
    // clears it; anything else must pass as a web address.
    const auto answer = context_.askImageSource(parent, imageSourceUrl(*block).value_or(""));
    if (!answer) {
        return;
    }
    const bool removal = answer->find_first_not_of(" \t\r\n") == std::string::npos;
    if (!removal && !normalizeWebAddress(*answer)) {
        if (context_.toast) {
            context_.toast("Enter a valid website URL", true);
        }
        return;
    }
    // normalizeWebAddress() serves as a test above; what is handed on is the text as typed.
    setImageSource(*context_.editor, nodeId, removal ? std::string() : *answer);
}

void MediaEmbeds::editRowItemSource(Gtk::Widget& parent, const std::string& nodeId,
                                    std::size_t index) {
    if (context_.editor == nullptr) {
        return;
    }
    const auto block = context_.editor->document().byId(nodeId);
    // The index is checked before it is used on the row's items: in a row of two, 0 and 1 pass and
    // 2 does nothing.
    if (!block || block->kind != BlockKind::ImageRow || index >= block->imageRowItems.size()) {
        return;
    }
    if (auto answer =
            context_.askImageSource(parent, block->imageRowItems[index].source.value_or(""))) {
        setImageRowItemSource(*context_.editor, nodeId, index, *answer);
    }
}

namespace {

// The stored picture's bytes as the clipboard offers them (PNG first for other types).
Task<MediaEmbeds::ClipboardForms> readClipboardForms(notes::MediaAssetsRepository* assets,
                                                     LocalMediaStore store, std::string id) {
    // Stays empty when there is no repository, no such asset, no local file, or a file that is
    // empty or cannot be read; callers take an empty list as "nothing to copy". A WebP picture
    // gives PNG and then WebP, while a PNG or JPEG gives one entry.
    MediaEmbeds::ClipboardForms offered;
    std::optional<db::MediaAsset> asset;
    if (assets != nullptr) {
        auto reading = assets->getByAssetId(id);
        asset = co_await std::move(reading);
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (asset && asset->localPath) {
        try {
            bytes = store.readLocalFileBytes(asset->localPath);
        } catch (const std::exception& e) {
            debugLog("Could not read a picture to copy", {}, e.what());
        }
    }
    if (!asset || !bytes || bytes->empty()) {
        co_return offered;
    }
    const auto format = clipboardImageFormatFor(*bytes, asset->mimeType);
    // An unrecognised format also gets here, since a missing value differs from both names. The
    // picture is then offered as PNG alone, if it can be re-encoded.
    if (format != "image/png" && format != "image/jpeg") {
        if (auto png = reencodeAsPng(*bytes)) {
            offered.push_back({"image/png", std::move(*png)});
        }
    }
    if (format) {
        // Moves the bytes away, so it must come after the re-encoding, which still reads them.
        offered.push_back({*format, std::move(*bytes)});
    }
    co_return offered;
}

}  // namespace

// `done` is called with an empty list when reading fails, so the caller can go on, but not at all
// once this object is gone.
void MediaEmbeds::clipboardFormsOf(const std::string& assetId,
                                   std::function<void(ClipboardForms)> done) {
    auto run = [](std::shared_ptr<bool> alive, notes::MediaAssetsRepository* assets,
                  LocalMediaStore store, std::string id,
                  std::function<void(ClipboardForms)> done) -> Task<void> {
        ClipboardForms forms;
        try {
            auto reading = readClipboardForms(assets, std::move(store), std::move(id));
            forms = co_await std::move(reading);
        } catch (const std::exception& e) {
            debugLog("Could not read a picture to copy", {}, e.what());
        }
        // Checked after the wait, because the object may have been destroyed while the file was
        // being read.
        if (*alive) {
            done(std::move(forms));
        }
    };
    spawn(run(alive_, context_.assets, store(), assetId, std::move(done)), "media range copy");
}

// Answers true when each id is known and its asset belongs to the open note, and stops looking at
// the first that does not. An empty list gives true as long as there is a repository and an open
// note. The note is read once, at the call, so opening another during the look-ups does not change
// the question.
void MediaEmbeds::assetsBelongToOpenNote(std::vector<std::string> assetIds,
                                         std::function<void(bool)> done) {
    auto run = [](std::shared_ptr<bool> alive, notes::MediaAssetsRepository* assets,
                  std::optional<std::int64_t> noteId, std::vector<std::string> ids,
                  std::function<void(bool)> done) -> Task<void> {
        bool local = assets != nullptr && noteId.has_value();
        try {
            for (const auto& id : ids) {
                if (!local) {
                    break;
                }
                auto reading = assets->getByAssetId(id);
                const auto asset = co_await std::move(reading);
                local = asset && asset->thoughtId == *noteId;
            }
        } catch (const std::exception& e) {
            // A failed look-up counts as "not from this note".
            debugLog("Could not look up pasted pictures", {}, e.what());
            local = false;
        }
        if (*alive) {
            done(local);
        }
    };
    spawn(run(alive_, context_.assets, context_.openNoteId ? context_.openNoteId() : std::nullopt,
              std::move(assetIds), std::move(done)),
          "media paste check");
}

// Reads the picture first and claims the clipboard afterwards, so a failed copy leaves the old
// contents in place. `self` is used after the check of `alive`, not before.
void MediaEmbeds::copyImage(const std::string& assetId) {
    auto run = [](MediaEmbeds* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        auto reading = readClipboardForms(assets, std::move(store), std::move(id));
        // Shared with the clipboard callback below, which keeps the bytes after this coroutine has
        // ended, for as long as the clipboard offers them.
        auto offered = std::make_shared<ClipboardForms>(co_await std::move(reading));
        if (!*alive) {
            co_return;
        }
        if (offered->empty()) {
            if (self->context_.toast) {
                self->context_.toast("Unable to copy image", true);
            }
            co_return;
        }
        // Offered in the picture's own format and, for other types, as PNG first.
        std::vector<Gtk::TargetEntry> targets;
        for (const auto& [mime, data] : *offered) {
            targets.emplace_back(mime);
        }
        // Nothing is handed over yet: the callback runs whenever some program asks for a format,
        // and finds the bytes by its name.
        Gtk::Clipboard::get()->set(
            targets,
            [offered](Gtk::SelectionData& data, guint) {
                const std::string target = data.get_target();
                for (const auto& [mime, payload] : *offered) {
                    if (mime == target) {
                        // The 8 is the size of one item in bits, so the data goes out as plain
                        // bytes.
                        data.set(target, 8, payload.data(), static_cast<int>(payload.size()));
                    }
                }
            },
            [] {});
        if (self->context_.toast) {
            self->context_.toast("Image copied", false);
        }
    };
    spawn(run(this, alive_, context_.assets, store(), assetId), "media image copy");
}

// No value means the launch was accepted; otherwise the text is meant for the user. It is the
// error's own message, or a general one if that is blank.
std::optional<std::string> openWithDesktop(const std::string& path) {
    try {
        Gio::AppInfo::launch_default_for_uri(Gio::File::create_for_path(path)->get_uri());
        return std::nullopt;
    } catch (const Glib::Error& e) {
        debugLog("Could not open an attachment", {}, e.what().raw());
        const std::string message = e.what().raw();
        return message.find_first_not_of(" \t\n") == std::string::npos
                   ? std::string("Could not open attachment")
                   : message;
    }
}

// Has three results, which pickAndInsert() tells apart: a failure when the file cannot be opened
// or reading breaks off, an empty result for an empty file, which is treated like a cancel, and
// otherwise the file.
PickResult readPickedFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return PickResult::failure();
    }
    PickedAttachment file;
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return PickResult::failure();
    }
    if (file.bytes.empty()) {
        return {};
    }
    file.fileName = Glib::path_get_basename(path);
    // Takes what follows the last dot: "photo.jpg" gives "jpg" and "notes.tar.gz" gives "gz". A
    // name without a dot, such as "README", is looked up whole.
    const auto dot = file.fileName->rfind('.');
    file.mimeType = mimeTypeForExtension(dot == std::string::npos ? *file.fileName
                                                                  : file.fileName->substr(dot + 1));
    return PickResult(std::move(file));
}

// Returns at once; `done` is called from the response handler.
void pickFileWithChooser(Gtk::Widget& parent, bool imagesOnly,
                         std::function<void(PickResult)> done) {
    auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel());
    auto chooser =
        Gtk::FileChooserNative::create(imagesOnly ? "Insert image" : "Insert attachment",
                                       Gtk::FILE_CHOOSER_ACTION_OPEN, "_Insert", "_Cancel");
    if (window != nullptr) {
        chooser->set_transient_for(*window);
    }
    if (imagesOnly) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name("Images");
        // Limits the list to the formats that GdkPixbuf can load.
        filter->add_pixbuf_formats();
        chooser->add_filter(filter);
    }
    // The handler holds a reference to the chooser. Without it the last one would go when this
    // function returns, and the dialog with it.
    chooser->signal_response().connect([chooser, done = std::move(done)](int response) {
        if (response != Gtk::RESPONSE_ACCEPT) {
            // An empty result, neither a file nor a failure, stands for a cancel.
            done({});
            return;
        }
        const std::string path = chooser->get_filename();
        // A chosen place that is no local file (a remote location without a path) cannot be read.
        done(path.empty() ? PickResult::failure() : readPickedFile(path));
    });
    chooser->show();
}

}  // namespace kestrova::media
