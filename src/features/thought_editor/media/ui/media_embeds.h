// The widgets of a note's media blocks (image, image row, audio, file) and the pickers that add
// files, over one editor. The editor page hands blocks in and places the widgets; the widgets
// read files through the local media store and change the document only through the editor.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/timer_source.h"
#include "document/editor.h"
#include "document/editor_clipboard.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_availability.h"
#include "features/thought_editor/media/media_insertion.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::media {

// What a file picker answers: the chosen file; nothing when cancelled or empty; or a failure.
struct PickResult {
    PickResult(std::optional<PickedAttachment> chosen = std::nullopt) : file(std::move(chosen)) {}
    static PickResult failure() {
        PickResult result;
        result.failed = true;
        return result;
    }
    std::optional<PickedAttachment> file;
    bool failed = false;
};

struct MediaEmbedContext {
    thought_editor::Editor* editor = nullptr;
    notes::MediaAssetsRepository* assets = nullptr;
    std::optional<std::filesystem::path> mediaFolder;  // empty: the application-support one
    std::function<std::optional<std::int64_t>()> openNoteId;
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<void()> scheduleReconcile;
    std::shared_ptr<MediaDownloadSource> downloads = idleMediaDownloadSource();
    // Asks the user for files; default: the desktop's native chooser. Answers nothing when
    // cancelled, and a failure when the chosen file could not be read.
    std::function<void(Gtk::Widget& parent, bool imagesOnly, std::function<void(PickResult)>)>
        pickFile;
    // Opens a local file with the desktop; default: the desktop's handler for its type.
    std::function<void(const std::string& path)> openFile;
    // Asks before a media block goes; default: a dialog with "Cancel" and "Delete".
    std::function<bool(Gtk::Widget& parent, const std::string& title, const std::string& message)>
        confirmDeletion;
    // Asks for an image's source address, prefilled; none when cancelled; default: a dialog.
    std::function<std::optional<std::string>(Gtk::Widget& parent, const std::string& current)>
        askImageSource;
    // Shows an attachment's preview; default: the full-window preview dialog.
    std::function<void(Gtk::Widget& parent, AttachmentPreviewContent content,
                       std::function<void()> openExternally)>
        showPreview;
    // Asked before opening a file the desktop could run; default: a dialog.
    std::function<bool(Gtk::Widget& parent, const std::string& name)> confirmOpenExecutable;
    // The size check of every file taken in: true to go on; for 50 MiB and more it tells the
    // user ("File Too Large") and answers false. Default: such files are refused with a toast.
    std::function<Task<bool>(std::int64_t byteCount)> confirmFileSize;
    // Picks a whole block up with the editor's block drag at the pointer (screen coordinates):
    // a long press on a voice note or file card. False when no drag started.
    std::function<bool(const std::string& nodeId, double xRoot, double yRoot)> startBlockDrag;
    // The clock of the cards' long presses.
    std::shared_ptr<TimerSource> timers = mainLoopTimerSource();
};

class MediaEmbeds {
  public:
    explicit MediaEmbeds(MediaEmbedContext context);
    ~MediaEmbeds();
    MediaEmbeds(const MediaEmbeds&) = delete;
    MediaEmbeds& operator=(const MediaEmbeds&) = delete;

    // A managed widget for a media block, or null for any other block.
    Gtk::Widget* create(const thought_editor::BlockPtr& block);
    // Brings a widget to a newer node of its block; false when it must be remade.
    bool update(Gtk::Widget& widget, const thought_editor::BlockPtr& block);

    // Shows the picker and inserts what the user chose at the caret.
    void pickAndInsert(Gtk::Widget& parent, bool imagesOnly);
    // Inserts files given by paste or drop, one after another.
    void insertFiles(std::vector<PickedAttachment> files);
    // Files dropped from the desktop: the caret goes to the drop point (the end of the note
    // when there is none), then every readable file is inserted; "Drop files to insert" when
    // none was.
    void insertDropped(const std::vector<std::string>& paths, const std::string& imageMimeType,
                       std::vector<std::uint8_t> imageBytes,
                       std::optional<thought_editor::DocumentPosition> at);
    // Takes HTML carrying pictures in its markup (text and pictures together), else the first
    // picture or copied file from the clipboard; `done(false)` when there is none, so the caller
    // pastes text instead.
    void pasteFromClipboard(std::function<void(bool taken)> done);
    // Stores the pictures of pasted HTML, then pastes its blocks at the caret with them; a
    // picture that cannot be kept is left out and said so, the rest goes in.
    void pasteHtmlWithPictures(thought_editor::ClipboardHtml pasted);

    // The media blocks' own actions, asked from their widgets.
    void deleteBlock(Gtk::Widget& parent, const std::string& nodeId);
    // Tells the user about files refused for their size, one after another.
    void refuseTooLarge(std::vector<std::int64_t> byteCounts);
    void deleteRowItem(Gtk::Widget& parent, const std::string& nodeId, std::size_t index);
    void ungroupRow(const std::string& nodeId);
    void pair(const std::string& targetId, const std::string& droppedId);
    // The same once the current event (a drop) is over.
    void pairSoon(const std::string& targetId, const std::string& droppedId);
    void editImageSource(Gtk::Widget& parent, const std::string& nodeId);
    void editRowItemSource(Gtk::Widget& parent, const std::string& nodeId, std::size_t index);
    // Puts a picture on the clipboard: PNG and JPEG as they are, other types as PNG first.
    void copyImage(const std::string& assetId);
    // One picture's forms for a copy of a range: its bytes in their own format, and PNG first
    // for types other programs rarely read; nothing when it cannot be read.
    using ClipboardForms = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    void clipboardFormsOf(const std::string& assetId, std::function<void(ClipboardForms)> done);
    // Whether every one of the assets is a live asset of the open note.
    void assetsBelongToOpenNote(std::vector<std::string> assetIds, std::function<void(bool)> done);

    // The block becomes the editor's whole selection.
    void selectNode(const std::string& nodeId);
    // True while the block lies in the editor's selection.
    bool isNodeSelected(const std::string& nodeId) const;
    // Any change of the editor (its selection included).
    sigc::signal<void>& signalSelectionChanged() { return selectionChanged_; }
    // The note's editor was replaced (a new document): commands and selection follow the new one.
    void setEditor(thought_editor::Editor* editor);

    // The block the editor's block drag carries now (none once it is put down): its card shows
    // that it is being carried.
    void setDraggedBlock(std::optional<std::string> nodeId);
    const std::optional<std::string>& draggedBlock() const { return draggedBlock_; }
    sigc::signal<void>& signalDraggedBlockChanged() { return draggedBlockChanged_; }
    // The image the pointer carries for a dragged block, drawn by its card; null when no card of
    // the note has it or it cannot be drawn now.
    Cairo::RefPtr<Cairo::ImageSurface> blockDragImage(const std::string& nodeId);
    // Cards answer `blockDragImage` for their own node by filling in the image.
    sigc::signal<void, const std::string&, Cairo::RefPtr<Cairo::ImageSurface>&>&
    signalBlockDragImageWanted() {
        return blockDragImageWanted_;
    }

    MediaEmbedContext& context() { return context_; }
    MediaInsertionPorts insertionPorts() const;
    LocalMediaStore store() const;

  private:
    void pasteFileTargets(const std::vector<Glib::ustring>& offered,
                          std::function<void(bool)> done);

    MediaEmbedContext context_;
    int editorListener_ = 0;
    sigc::signal<void> selectionChanged_;
    std::optional<std::string> draggedBlock_;
    sigc::signal<void> draggedBlockChanged_;
    sigc::signal<void, const std::string&, Cairo::RefPtr<Cairo::ImageSurface>&>
        blockDragImageWanted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The native chooser: one file, read in full; images only when asked.
void pickFileWithChooser(Gtk::Widget& parent, bool imagesOnly,
                         std::function<void(PickResult)> done);
// Opens a local file with the desktop's handler for its type; the failure's message when that
// fails ("Could not open attachment" when the desktop gave none).
std::optional<std::string> openWithDesktop(const std::string& path);
// The chosen file at `path`: nothing when it is empty, a failure when it cannot be read.
PickResult readPickedFile(const std::string& path);

}  // namespace kestrova::media
