/*
 * Shows file attachments and voice notes as cards in the editor. Each constructor builds its
 * widgets, wires up selection, dragging and deletion, and then starts load(), which reads the
 * stored asset in a coroutine and fills in the card. When the file is not on the device, its
 * download is offered or asked for, and its arrival starts load() again. The file card hands its
 * content to inline_ or to the full preview; the voice note leaves playback to controller_ and
 * redraws from it in refresh(). The coroutines check the shared alive flag after waiting, before
 * they touch the card.
 */
#include "features/thought_editor/media/ui/media_block_support.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"

#include <gdkmm/general.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/audio_status.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_preview.h"
#include "features/thought_editor/media/media_types.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "features/thought_editor/media/ui/media_download_status_view.h"

namespace kestrova::media {

using detail::AssetFile;
using detail::markMissing;
using detail::readAssetFile;
using thought_editor::BlockPtr;

// --- file block ---

FileBlockWidget::FileBlockWidget(MediaEmbeds& embeds, BlockPtr block)
    : embeds_(embeds), block_(std::move(block)) {
    get_style_context()->add_class("kv-card");
    get_style_context()->add_class("kv-embed");
    box_.set_border_width(10);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    title_.set_max_width_chars(40);
    title_.get_style_context()->add_class("kv-attachment-title");
    subtitle_.set_xalign(0);
    subtitle_.get_style_context()->add_class("dim-label");
    texts_.pack_start(title_, false, false);
    texts_.pack_start(subtitle_, false, false);
    openButton_.set_label("Open");
    openButton_.set_relief(Gtk::RELIEF_NONE);
    openButton_.signal_clicked().connect([this] { preview(); });
    box_.pack_start(icon_, false, false);
    box_.pack_start(texts_, true, true);
    box_.pack_start(openButton_, false, false);
    column_.set_margin_start(10);
    column_.set_margin_end(10);
    column_.set_margin_top(10);
    // The drag image leaves the same 14 px below the header, and followSelection() returns to it
    // when the card is inactive, so the three change together.
    column_.set_margin_bottom(14);
    box_.set_border_width(0);
    column_.pack_start(box_, false, false);
    column_.pack_start(inline_, false, false);
    overlay_.add(column_);
    styleDeleteButton(delete_, "Delete attachment");
    delete_.set_halign(Gtk::ALIGN_END);
    delete_.set_valign(Gtk::ALIGN_END);
    delete_.set_margin_end(8);
    delete_.set_margin_bottom(8);
    delete_.signal_clicked().connect([this] { embeds_.deleteBlock(*this, block_->id); });
    overlay_.add_overlay(delete_);
    add(overlay_);
    selection_.setNodeId(block_->id);
    selection_.enableLongPressDrag();
    // Carried by the editor's block drag, the card stays behind faded and the pointer carries
    // its header alone: the preview's content would only blur at that size.
    selection_.followBlockDrag(
        [this] { set_opacity(selection_.dragged() ? kDraggedCardOpacity : 1); },
        [this] {
            // The header's position is needed in the card's coordinates. The image ends 14 px
            // below it: a header at y 10 that is 40 px tall gives an image 64 px high.
            int x = 0;
            int y = 0;
            box_.translate_coordinates(*this, 0, 0, x, y);
            return drawCardDragImage(*this, box_, y + box_.get_allocated_height() + 14,
                                     borderColor());
        });
    // A click selects the block; a double click also opens the full-window preview.
    add_events(Gdk::BUTTON_PRESS_MASK);
    // GTK reports the presses of a double click as ordinary presses too, so the block is already
    // selected when preview() runs. Other buttons return false and go on to further handlers.
    signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) {
            return false;
        }
        if (event->type == GDK_BUTTON_PRESS) {
            selection_.select();
        } else if (event->type == GDK_2BUTTON_PRESS) {
            preview();
        }
        return true;
    });
    attachContextMenu(*this,
                      {{"Open", [this] { open(); }},
                       {"Delete attachment…", [this] { embeds_.deleteBlock(*this, block_->id); }}});
    // An empty alt text counts as no name. Until the asset is read, the extension in this title is
    // the only hint for the icon.
    const auto name = block_->altText.empty() ? std::nullopt : std::optional(block_->altText);
    title_.set_text(attachmentDisplayTitle(name, std::nullopt, std::nullopt));
    const auto ext = extensionOfName(title_.get_text());
    icon_.set_from_icon_name(attachmentIconName(attachmentKindIcon(ext, std::nullopt)),
                             Gtk::ICON_SIZE_DND);
    subtitle_.set_text("Preparing attachment…");
    // followSelection() runs after show_all(), which could otherwise reveal the delete button on
    // an inactive card. load() comes last, since it writes to the title, subtitle and preview set
    // up above.
    show_all();
    followSelection();
    load();
}

design::Argb FileBlockWidget::borderColor() const {
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    return selection_.selected() ? scheme.primary : scheme.outline;
}

void FileBlockWidget::followSelection() {
    // The button needs room of its own below the preview.
    const bool active = selection_.active();
    delete_.set_visible(active);
    // An active card is 38 px taller, as the margin goes from 14 to 52.
    column_.set_margin_bottom(active ? 52 : 14);
    queue_draw();
}

// The children are painted first, so the border lies over them. Its colour is worked out on each
// draw, which is why a selection change needs no more than queue_draw().
bool FileBlockWidget::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool handled = Gtk::EventBox::on_draw(cr);
    drawCardBorder(cr, *this, borderColor());
    return handled;
}

// Fills the card from the stored asset, and may run again once a missing file has arrived. Each
// run takes a new number: if run 1 is still waiting when run 2 starts, it finds 2 in generation_
// and stops, so an old result cannot overwrite a newer one.
void FileBlockWidget::load() {
    const int generation = ++generation_;
    const auto assetId = assetIdFromMediaUri(block_->url);
    // A url without an asset id leaves nothing to read or download, so the label and icon rest on
    // the name alone.
    if (!assetId) {
        subtitle_.set_text(attachmentKindLabel(extensionOfName(title_.get_text()), std::nullopt));
        inline_.showPrepared({}, {},
                             attachmentIconName(attachmentKindIcon(
                                 extensionOfName(title_.get_text()), std::nullopt)));
        return;
    }
    inline_.showLoading();
    // The lambda must stay free of captures: it is destroyed when load() returns, while the
    // coroutine may still be waiting. Parameters are kept in the coroutine's own frame and stay
    // valid.
    auto run = [](FileBlockWidget* self, std::shared_ptr<bool> alive, int generation,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, false);
        // The order matters: self may be read for its generation only once alive says the card
        // still exists.
        if (!*alive || generation != self->generation_) {
            co_return;
        }
        // Until this is set, open() does nothing and preview() can only report the state of the
        // download.
        self->asset_ = file.asset;
        const auto name =
            self->block_->altText.empty() ? std::nullopt : std::optional(self->block_->altText);
        // No record means no size and no MIME type, so the label rests on the title's extension.
        // showInline() still runs, to offer the download or show what it can.
        if (!file.asset) {
            self->subtitle_.set_text(
                attachmentKindLabel(extensionOfName(self->title_.get_text()), std::nullopt));
            co_await self->showInline(std::move(file), id, generation);
            co_return;
        }
        self->title_.set_text(attachmentDisplayTitle(name, file.asset->fileExtension,
                                                     file.asset->mimeType, file.asset->mediaType));
        const auto ext = extensionOfName(self->title_.get_text());
        self->icon_.set_from_icon_name(
            attachmentIconName(attachmentKindIcon(ext, file.asset->mimeType)), Gtk::ICON_SIZE_DND);
        std::string subtitle = attachmentKindLabel(ext, file.asset->mimeType) + " • " +
                               formatByteSize(file.asset->byteSize);
        if (!file.path) {
            subtitle +=
                " • " + mediaAvailabilityNotice(
                            file.asset, {}, self->embeds_.context().downloads->remainingFileBytes())
                            .title;
        }
        self->subtitle_.set_text(subtitle);
        co_await self->showInline(std::move(file), id, generation);
    };
    spawn(run(this, alive_, generation, embeds_.context().assets, embeds_.store(), *assetId),
          "media file load");
}

// Unless the card is gone or loading anew by then, this ends in one of three ways: the download
// panel, a bare notice for a type without a preview, or content read and prepared on a worker
// thread. The file and id are held by value, so they stay valid across the thread switches.
Task<void> FileBlockWidget::showInline(AssetFile file, std::string assetId, int generation) {
    if (!file.path) {
        // Not on this device: the download panel, which loads the card again once it arrived.
        inline_.showMissing(embeds_.context().downloads, assetId, file.asset,
                            [this, alive = alive_] {
                                // Deferred until the main loop is idle, because load() changes
                                // inline_ and this callback was given to inline_. The card may go
                                // away in the meantime, hence the check inside.
                                Glib::signal_idle().connect_once([this, alive] {
                                    if (*alive) {
                                        load();
                                    }
                                });
                            });
        co_return;
    }
    const auto name = block_->altText.empty() ? std::nullopt : std::optional(block_->altText);
    const auto extension = file.asset ? normalizeFileExtension(file.asset->fileExtension)
                                      : extensionOfName(block_->altText);
    const auto mime = file.asset ? file.asset->mimeType : std::nullopt;
    const std::string icon = attachmentIconName(
        attachmentKindIcon(extensionOfName(attachmentDisplayTitle(name, extension, mime)), mime));
    const AttachmentPreviewKind kind = attachmentPreviewKind(extension, mime);
    if (kind == AttachmentPreviewKind::unsupported) {
        inline_.showPrepared({}, {}, icon);  // nothing to read for a notice
        co_return;
    }
    // From here until the return to the main thread only locals are used, since the card may be
    // destroyed meanwhile. alive is a copy for the same reason: reading alive_ itself would need a
    // living card.
    auto alive = alive_;
    const std::filesystem::path path = *file.path;
    co_await onWorker();
    // A text shows its first lines only: its head is enough. A PDF or Word document is read whole.
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (kind == AttachmentPreviewKind::plainText) {
            // Reads at most 64 KiB. A file of 10,000 bytes fills that much of the 65,536, and
            // gcount() cuts the buffer back to it, so no zero bytes trail the text. A file that
            // cannot be opened leaves the buffer empty.
            bytes.resize(64 * 1024);
            in.read(reinterpret_cast<char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
        } else {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Still on the worker thread, so a large document does not hold up the interface while it is
    // prepared.
    PreparedAttachmentPreview prepared = prepareAttachmentPreview(bytes, extension, mime);
    co_await onMain();
    if (!*alive || generation != generation_) {
        co_return;
    }
    inline_.showPrepared(prepared, std::move(bytes), icon);
}

// Needs asset_ to be set, so the callers check it first. The recorded path is tried first; if the
// store gives none for it, one is built from the asset id and extension. A missing file or a
// directory gives nullopt.
std::optional<std::filesystem::path> FileBlockWidget::localFile() const {
    const auto store = embeds_.store();
    auto path = store.confinedPath(asset_->localPath);
    if (!path && asset_->fileExtension) {
        path = store.assetPath(asset_->assetId, *asset_->fileExtension);
    }
    if (!path || !std::filesystem::is_regular_file(*path)) {
        return std::nullopt;
    }
    return path;
}

// Does nothing before the record is read. A missing file leads to sayWhyNotShown(), which also
// asks for the download.
void FileBlockWidget::open() {
    if (!asset_) {
        return;
    }
    const auto path = localFile();
    if (!path) {
        sayWhyNotShown();
        return;
    }
    launch(*path);
}

// Called back from the full preview. Unlike open(), it answers a missing file with a plain message
// and asks for no download.
void FileBlockWidget::openExternally() {
    if (!asset_) {
        return;
    }
    const auto path = localFile();
    if (!path) {
        if (embeds_.context().toast) {
            embeds_.context().toast("This attachment is not available locally.", true);
        }
        return;
    }
    launch(*path);
}

void FileBlockWidget::launch(const std::filesystem::path& path) {
    // A program or script is never started by a click: the user confirms first.
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    const bool executable = type != nullptr && g_content_type_can_be_executable(type);
    g_free(type);
    auto& ctx = embeds_.context();
    // Without a confirmation callback an executable counts as refused; other types go straight to
    // openFile.
    if (executable &&
        !(ctx.confirmOpenExecutable && ctx.confirmOpenExecutable(*this, title_.get_text()))) {
        return;
    }
    if (ctx.openFile) {
        ctx.openFile(path.string());
    }
}

void FileBlockWidget::sayWhyNotShown() {
    // The download is asked for first, so a file that can be fetched says so without alarm.
    auto& ctx = embeds_.context();
    const std::string id = assetIdFromMediaUri(block_->url).value_or("");
    MediaDownloadState state;
    // This stage stands when the url holds no asset id, as there is then nothing to ask the
    // downloads for.
    state.stage = MediaDownloadStage::unavailable;
    if (!id.empty()) {
        ctx.downloads->request(id, false);
        state = ctx.downloads->stateFor(id);
    }
    if (ctx.toast) {
        // A file that is queued or downloading passes false to the toast, an unavailable one
        // passes true.
        const bool fetching = state.stage == MediaDownloadStage::queued ||
                              state.stage == MediaDownloadStage::downloading;
        ctx.toast(
            mediaAvailabilityNotice(asset_, state, ctx.downloads->remainingFileBytes()).message,
            !fetching);
    }
}

// Opens the full preview from bytes read at this moment, not from those given to inline_, which
// for a text are its head alone. No record, a failed read and an empty result all end in
// sayWhyNotShown().
void FileBlockWidget::preview() {
    if (!asset_) {
        sayWhyNotShown();
        return;
    }
    const auto store = embeds_.store();
    auto path = store.confinedPath(asset_->localPath);
    if (!path && asset_->fileExtension) {
        path = store.assetPath(asset_->assetId, *asset_->fileExtension);
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (path) {
        // The reader takes a file URI, so the path is converted first. The string is freed after
        // the catch block, so a read that throws does not leak it.
        gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
        try {
            bytes = store.readLocalFileBytes(uri != nullptr ? std::string(uri) : "");
        } catch (const std::exception& e) {
            debugLog("Could not read an attachment", {}, e.what());
        }
        g_free(uri);
    }
    auto& ctx = embeds_.context();
    if (!bytes || bytes->empty()) {
        markMissing(ctx.assets, asset_->assetId);
        sayWhyNotShown();
        return;
    }
    const auto ext = normalizeFileExtension(asset_->fileExtension);
    AttachmentPreviewContent content;
    content.fileName = title_.get_text();
    content.subtitle = subtitle_.get_text();
    content.iconName = attachmentIconName(attachmentKindIcon(ext, asset_->mimeType));
    content.prepared = prepareAttachmentPreview(*bytes, ext, asset_->mimeType);
    // The move must follow prepareAttachmentPreview(), which still reads these bytes.
    content.bytes = std::move(*bytes);
    // The preview may outlast the card, so its callback does nothing once the card is gone.
    ctx.showPreview(*this, std::move(content), [this, alive = alive_] {
        if (*alive) {
            openExternally();
        }
    });
}

// --- audio block ---

AudioBlockWidget::AudioBlockWidget(MediaEmbeds& embeds, BlockPtr block)
    : embeds_(embeds), block_(std::move(block)), assetId_(assetIdFromMediaUri(block_->url)) {
    get_style_context()->add_class("kv-card");
    get_style_context()->add_class("kv-embed");
    get_style_context()->add_class("kv-voice-note");
    box_.set_border_width(12);
    badge_.set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    title_.set_markup("<b>Voice note</b>");
    title_.set_xalign(0);
    status_.set_xalign(0);
    status_.set_ellipsize(Pango::ELLIPSIZE_END);
    status_.get_style_context()->add_class("dim-label");
    texts_.pack_start(title_, false, false);
    texts_.pack_start(status_, false, false);
    play_.set_relief(Gtk::RELIEF_NONE);
    play_.set_tooltip_text("Play voice note");
    play_.set_sensitive(false);
    play_.set_no_show_all(true);  // one of play, retry and the ring shows at a time
    play_.signal_clicked().connect(
        [this] { spawn(controller_.togglePlayback(), "voice note toggle"); });
    retry_.set_relief(Gtk::RELIEF_NONE);
    retry_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
    retry_.set_tooltip_text("Try downloading again");
    retry_.set_no_show_all(true);
    retry_.signal_clicked().connect([this] {
        if (assetId_) {
            embeds_.context().downloads->retry(*assetId_);
        }
    });
    ring_.set_no_show_all(true);
    ring_.set_valign(Gtk::ALIGN_CENTER);
    header_.pack_start(badge_, false, false);
    header_.pack_start(texts_, true, true);
    header_.pack_start(ring_, false, false);
    header_.pack_start(retry_, false, false);
    header_.pack_start(play_, false, false);
    slider_.set_draw_value(false);
    slider_.set_range(0, 1);
    slider_.set_size_request(220, -1);
    slider_.signal_value_changed().connect([this] {
        // refresh() moves the slider too, and GTK reports that through the same signal. The flag
        // lets only moves from outside refresh() seek; otherwise playback updates would trigger
        // seeks of their own.
        if (!settingSlider_) {
            spawn(controller_.seekToMilliseconds(slider_.get_value()), "voice note seek");
        }
    });
    position_.set_text("0:00");
    position_.set_xalign(0);
    transcribe_.set_label("Transcribe");
    transcribe_.set_sensitive(false);
    // Transcription of voice notes does not run on this platform yet.
    transcribe_.signal_clicked().connect([this] {
        if (embeds_.context().toast) {
            embeds_.context().toast("Coming soon to Linux", false);
        }
    });
    footer_.pack_start(position_, true, true);
    footer_.pack_end(transcribe_, false, false);
    box_.pack_start(header_, false, false);
    box_.pack_start(slider_, false, false);
    box_.pack_start(footer_, false, false);
    add(box_);
    attachContextMenu(*this,
                      {{"Delete voice note…", [this] { embeds_.deleteBlock(*this, block_->id); }}});
    styleDeleteButton(delete_, "Delete voice note");
    delete_.set_valign(Gtk::ALIGN_CENTER);
    delete_.signal_clicked().connect([this] { embeds_.deleteBlock(*this, block_->id); });
    header_.pack_start(delete_, false, false);
    selection_.setNodeId(block_->id);
    selection_.enableLongPressDrag();
    // Carried by the editor's block drag, the card stays behind faded without its delete
    // button; the pointer carries it outlined in the voice-note colour.
    selection_.followBlockDrag(
        [this] {
            set_opacity(selection_.dragged() ? kDraggedCardOpacity : 1);
            // The delete button depends on dragged() as well, so it is updated along with the
            // opacity.
            followSelection();
        },
        [this] {
            return drawCardDragImage(*this, box_, get_allocated_height(), kVoiceNoteColour);
        });
    add_events(Gdk::BUTTON_PRESS_MASK);
    signal_button_press_event().connect([this](GdkEventButton* event) {
        // Only a single left press is taken; the extra double-click event and other buttons go on
        // to further handlers.
        if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
            selection_.select();
            return true;
        }
        return false;
    });
    controller_.setOnChange([this] { refresh(); });
    if (assetId_) {
        // Stored before listening starts, because followDownload() compares a new state with the
        // one held here.
        download_ = embeds_.context().downloads->stateFor(*assetId_);
        downloadSubscription_ = embeds_.context().downloads->listen(
            *assetId_, [this, alive = alive_](const MediaDownloadState& state) {
                if (*alive) {
                    followDownload(state);
                }
            });
    }
    // Play, retry and the ring are left out of this by their no-show-all flag and stay hidden
    // until refresh() picks one. followSelection() comes afterwards, so that it has the last word
    // on the delete button.
    show_all();
    followSelection();
    refresh();
    load();
}

design::Argb AudioBlockWidget::borderColor() const {
    return selection_.selected() ? kVoiceNoteColour
                                 : design::ThemeRuntime::instance().drawn().scheme.outline;
}

void AudioBlockWidget::followSelection() {
    delete_.set_visible(selection_.active() && !selection_.dragged());
    queue_draw();
}

bool AudioBlockWidget::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool handled = Gtk::EventBox::on_draw(cr);
    drawCardBorder(cr, *this, borderColor());
    return handled;
}

void AudioBlockWidget::followDownload(const MediaDownloadState& state) {
    // The old stage must be read before download_ is replaced, as an arrival shows only in the
    // change: downloading to idle loads the note, idle to idle does not.
    const bool wasFetching = download_.stage == MediaDownloadStage::queued ||
                             download_.stage == MediaDownloadStage::downloading;
    download_ = state;
    // The file arrived: the coordinator is idle again after fetching it.
    if (wasFetching && state.stage == MediaDownloadStage::idle && !controller_.source()) {
        load();
    }
    refresh();
}

void AudioBlockWidget::refresh() {
    const bool playing = controller_.playerState().playing;
    // Busy wins over playing, so the loading icon shows even if the player reports that it is
    // playing.
    play_.set_image_from_icon_name(controller_.isBusy() ? "content-loading-symbolic"
                                   : playing            ? "media-playback-pause-symbolic"
                                                        : "media-playback-start-symbolic",
                                   Gtk::ICON_SIZE_BUTTON);
    play_.set_tooltip_text(playing ? "Pause voice note" : "Play voice note");
    play_.set_sensitive(controller_.isReady());
    // The three comparisons test the same value, so at most one of play, retry and the ring shows.
    const AudioCardControl control = audioCardControl(controller_, download_);
    play_.set_visible(control == AudioCardControl::play);
    retry_.set_visible(control == AudioCardControl::retry);
    ring_.set_visible(control == AudioCardControl::progress);
    if (control == AudioCardControl::progress) {
        ring_.setFraction(download_.fraction());
    }
    transcribe_.set_sensitive(controller_.source().has_value() && !controller_.error());
    const AudioSliderValues slider = audioSliderValues(controller_);
    // The range is set before the value because GTK clamps a value to the range: under an old
    // maximum of 1, a position of 5000 would become 1. The flag spans both calls, as either may
    // report a change.
    settingSlider_ = true;
    slider_.set_range(0, slider.maximum);
    slider_.set_value(slider.value);
    settingSlider_ = false;
    slider_.set_sensitive(slider.enabled);
    status_.set_text(audioCardStatusLine(controller_, asset_, download_));
    position_.set_text(formatPlaybackDuration(controller_.positionMs()));
}

// Gives the controller a way to find the file, and asks for the download if that came back empty.
// The file's arrival reaches followDownload(), which calls load() again, and then the path can be
// found.
void AudioBlockWidget::load() {
    if (!assetId_) {
        status_.set_text("Audio unavailable");
        return;
    }
    auto resolve = [](AudioBlockWidget* self, std::shared_ptr<bool> alive,
                      notes::MediaAssetsRepository* assets, LocalMediaStore store,
                      std::string id) -> Task<std::optional<ResolvedAudioPlaybackSource>> {
        AssetFile file = co_await readAssetFile(assets, store, id, false);
        if (!*alive) {
            co_return std::nullopt;
        }
        // Kept even when the file is missing, because the status line is built from the record
        // too. The nullopt below then leaves the controller without a source.
        self->asset_ = file.asset;
        if (!file.path) {
            co_return std::nullopt;
        }
        co_return ResolvedAudioPlaybackSource{file.path->string(), true};
    };
    auto run = [](AudioBlockWidget* self, std::shared_ptr<bool> alive, Task<void> loading,
                  std::shared_ptr<MediaDownloadSource> downloads, std::string id) -> Task<void> {
        co_await std::move(loading);
        // Not on this device: ask for it once the load has come back empty.
        if (*alive && !self->controller_.source() && !self->controller_.error()) {
            // A load that ended in an error does not get here, so it starts no download by itself;
            // the retry button remains for that.
            downloads->request(id, false);
        }
    };
    // The callback given to the controller is a plain function holding copies. It starts
    // resolve(), whose task keeps copies of its own, so that task does not depend on the callback
    // staying alive.
    spawn(run(this, alive_,
              controller_.load([=, this, alive = alive_, assets = embeds_.context().assets,
                                store = embeds_.store(), id = *assetId_] {
                  return resolve(this, alive, assets, store, id);
              }),
              embeds_.context().downloads, *assetId_),
          "media audio load");
}

}  // namespace kestrova::media
