#include "features/thought_editor/media/ui/media_block_widgets.h"

#include <gdkmm/general.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_preview.h"
#include "features/thought_editor/media/media_types.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "features/thought_editor/media/ui/media_download_status_view.h"

namespace kestrova::media {

using thought_editor::BlockPtr;

namespace {

constexpr int kDefaultImageWidth = 360;
constexpr int kDefaultRowHeight = 220;
constexpr int kRowWidth = 600;

// The asset's row and, read off the main loop, the bytes of its file (confined to the store).
struct AssetFile {
    std::optional<db::MediaAsset> asset;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::filesystem::path> path;
};

Task<AssetFile> readAssetFile(notes::MediaAssetsRepository* assets, LocalMediaStore store,
                              std::string assetId, bool readBytes) {
    AssetFile out;
    if (assets != nullptr) {
        auto reading = assets->getByAssetId(assetId);
        out.asset = co_await std::move(reading);
    }
    if (!out.asset) {
        co_return out;
    }
    co_await onWorker();
    try {
        out.path = store.confinedPath(out.asset->localPath);
        if (!out.path && out.asset->fileExtension) {
            out.path = store.assetPath(assetId, *out.asset->fileExtension);
        }
        if (out.path && !std::filesystem::is_regular_file(*out.path)) {
            out.path.reset();
        }
        if (out.path && readBytes) {
            gchar* uri = g_filename_to_uri(out.path->c_str(), nullptr, nullptr);
            out.bytes = store.readLocalFileBytes(uri != nullptr ? std::string(uri) : "");
            g_free(uri);
        }
    } catch (const std::exception& e) {
        debugLog("Could not read a media file", {}, e.what());
    }
    co_await onMain();
    co_return out;
}

// An empty or missing file marks the asset missing so that sync fetches it again.
void markMissing(notes::MediaAssetsRepository* assets, const std::string& assetId) {
    if (assets != nullptr) {
        spawn(assets->markAssetMissing(assetId), "mark media missing");
    }
}

bool webAddress(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

// Pictures of a note dragged onto each other inside the app.
const char* const kImageNodeTarget = "application/x-kestrova-image-node";

}  // namespace

void attachContextMenu(Gtk::Widget& widget,
                       std::vector<std::pair<std::string, std::function<void()>>> actions) {
    widget.add_events(Gdk::BUTTON_PRESS_MASK);
    widget.signal_button_press_event().connect(
        [&widget, actions = std::move(actions)](GdkEventButton* event) {
            if (event->type != GDK_BUTTON_PRESS || event->button != 3) {
                return false;
            }
            auto* menu = Gtk::manage(new Gtk::Menu());
            bool first = true;
            for (const auto& [label, run] : actions) {
                // The destructive action stands apart, below a divider.
                if (label.starts_with("Delete") && !first) {
                    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
                }
                first = false;
                auto* item = Gtk::manage(new Gtk::MenuItem(label));
                item->signal_activate().connect(run);
                menu->append(*item);
            }
            menu->attach_to_widget(widget);
            menu->show_all();
            menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
            return true;
        },
        false);
}

// --- image view ---

MediaImageView::MediaImageView(MediaEmbeds& embeds, std::string address, int width, int height)
    : embeds_(embeds), address_(std::move(address)), width_(width), height_(height) {
    get_style_context()->add_class("kv-media-image");
    picture_.set_size_request(width_, height_ > 0 ? height_ : width_ * 3 / 4);
    add(picture_);
    note_.set_line_wrap(true);
    note_.set_max_width_chars(30);
    note_.set_halign(Gtk::ALIGN_CENTER);
    note_.set_valign(Gtk::ALIGN_END);
    note_.set_margin_bottom(10);
    add_overlay(note_);
    show_all();
    load();
}

MediaImageView::~MediaImageView() {
    *alive_ = false;
}

void MediaImageView::setDisplaySize(int width, int height) {
    width_ = width;
    height_ = height;
    if (!pixbuf_) {
        picture_.set_size_request(width_, height_ > 0 ? height_ : width_ * 3 / 4);
        return;
    }
    const double pw = gdk_pixbuf_get_width(pixbuf_.get());
    const double ph = gdk_pixbuf_get_height(pixbuf_.get());
    // Fitted inside the box (a fixed height, as in a row, letterboxes instead of stretching).
    double scale = width_ / pw;
    if (height_ > 0) {
        scale = std::min(scale, height_ / ph);
    }
    const int w = std::max(1, static_cast<int>(std::lround(pw * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(ph * scale)));
    // At the decoded size the picture is shown as it is: no second copy of its pixels.
    if (w == static_cast<int>(pw) && h == static_cast<int>(ph)) {
        picture_.set(Glib::wrap(GDK_PIXBUF(g_object_ref(pixbuf_.get()))));
    } else {
        picture_.set(Glib::wrap(gdk_pixbuf_scale_simple(pixbuf_.get(), w, h, GDK_INTERP_BILINEAR)));
    }
    picture_.set_size_request(width_, height_ > 0 ? height_ : h);
}

void MediaImageView::ensureResolution() {
    if (pixbuf_ && width_ * std::max(1, get_scale_factor()) > gdk_pixbuf_get_width(pixbuf_.get())) {
        load();
    }
}

void MediaImageView::showMissing(const std::optional<db::MediaAsset>& asset,
                                 const std::string& assetId) {
    if (status_ == nullptr) {
        status_ = Gtk::manage(new MediaDownloadStatusView(
            embeds_.context().downloads, assetId, asset, width_ < 260, true, [this] {
                // The file arrived: the panel goes (after its own callback) and the picture loads.
                Glib::signal_idle().connect_once([this, alive = alive_] {
                    if (!*alive) {
                        return;
                    }
                    if (status_ != nullptr) {
                        Gtk::Container::remove(*status_);
                        status_ = nullptr;
                    }
                    load();
                });
            }));
        add_overlay(*status_);
        status_->show();
    }
    showState(ImageViewState::missing, "");
}

void MediaImageView::showState(ImageViewState state, const std::string& text) {
    state_ = state;
    note_.set_text(text);
    note_.set_visible(!text.empty());
    if (state != ImageViewState::shown) {
        picture_.set_from_icon_name(
            state == ImageViewState::loading ? "image-loading-symbolic" : "image-missing-symbolic",
            Gtk::ICON_SIZE_DIALOG);
    }
    if (state != ImageViewState::loading && onSettled_) {
        onSettled_();
    }
}

void MediaImageView::load() {
    if (webAddress(address_)) {
        // A web picture would tell its server the note was opened; it stays a placeholder.
        showState(ImageViewState::remoteNotLoaded, "Web image not loaded");
        return;
    }
    const auto assetId = assetIdFromMediaUri(address_);
    if (!assetId) {
        showState(ImageViewState::broken, "Image unavailable");
        return;
    }
    if (!pixbuf_) {
        showState(ImageViewState::loading, "");
    }
    const int scale = std::max(1, get_scale_factor());
    auto run = [](MediaImageView* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store, std::string id,
                  int width, int height) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, true);
        if (!*alive) {
            co_return;
        }
        if (!file.bytes || file.bytes->empty()) {
            if (file.asset && file.asset->localPath) {
                markMissing(assets, id);
            }
            self->showMissing(file.asset, id);
            co_return;
        }
        co_await onWorker();
        PixbufPtr pixbuf = decodeImageScaled(*file.bytes, width, height);
        co_await onMain();
        if (!*alive) {
            co_return;
        }
        if (!pixbuf) {
            self->showState(ImageViewState::broken, "Image unavailable");
            co_return;
        }
        self->pixbuf_ = std::move(pixbuf);
        self->setDisplaySize(self->width_, self->height_);
        self->showState(ImageViewState::shown, "");
    };
    spawn(run(this, alive_, embeds_.context().assets, embeds_.store(), *assetId, width_ * scale,
              std::max(0, height_) * scale),
          "media image load");
}

// --- image block ---

ImageBlockWidget::ImageBlockWidget(MediaEmbeds& embeds, BlockPtr block)
    : embeds_(embeds), block_(std::move(block)) {
    get_style_context()->add_class("kv-embed");
    view_ = Gtk::manage(new MediaImageView(embeds_, block_->url, displayWidth(), 0));
    overlay_.add(*view_);
    // A touch area of 28 x 72 around an upright capsule on the right edge.
    grip_.set_size_request(28, 72);
    grip_.set_halign(Gtk::ALIGN_END);
    grip_.set_valign(Gtk::ALIGN_CENTER);
    grip_.set_visible_window(false);
    grip_.get_style_context()->add_class("kv-resize-grip");
    grip_.set_tooltip_text("Resize");
    grip_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    grip_.signal_button_press_event().connect(sigc::mem_fun(*this, &ImageBlockWidget::onGripPress),
                                              false);
    grip_.signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &ImageBlockWidget::onGripMotion), false);
    grip_.signal_button_release_event().connect(
        sigc::mem_fun(*this, &ImageBlockWidget::onGripRelease), false);
    auto* capsule = Gtk::manage(new Gtk::DrawingArea());
    capsule->signal_draw().connect([this, capsule](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double thickness = dragStartX_ ? 6 : 5;
        const double length = 40;
        const double x = (capsule->get_allocated_width() - thickness) / 2;
        const double y = (capsule->get_allocated_height() - length) / 2;
        const double r = thickness / 2;
        cr->begin_new_sub_path();
        cr->arc(x + r, y + r, r, M_PI, 2 * M_PI);
        cr->arc(x + r, y + length - r, r, 0, M_PI);
        cr->close_path();
        if (dragStartX_) {
            const auto accent = get_style_context()->get_color(Gtk::STATE_FLAG_LINK);
            cr->set_source_rgb(accent.get_red(), accent.get_green(), accent.get_blue());
            cr->fill();
        } else {
            cr->set_source_rgba(1, 1, 1, 0.94);
            cr->fill_preserve();
            cr->set_source_rgba(0, 0, 0, 0.28);
            cr->set_line_width(0.5);
            cr->stroke();
        }
        return true;
    });
    grip_.add(*capsule);
    grip_.signal_realize().connect([this] {
        grip_.get_window()->set_cursor(Gdk::Cursor::create(grip_.get_display(), "ew-resize"));
    });
    overlay_.add_overlay(grip_);
    add(overlay_);
    const std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry(kImageNodeTarget, Gtk::TARGET_SAME_APP, 0)};
    drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    signal_drag_data_get().connect([this](const Glib::RefPtr<Gdk::DragContext>&,
                                          Gtk::SelectionData& data, guint,
                                          guint) { data.set(kImageNodeTarget, block_->id); });
    drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>& context, int,
                                               int, const Gtk::SelectionData& data, guint,
                                               guint time) {
        acceptDroppedImage(data.get_data_as_string());
        context->drag_finish(true, false, time);
    });
    attachContextMenu(*this,
                      {{"Source…", [this] { embeds_.editImageSource(*this, block_->id); }},
                       {"Delete image…", [this] { embeds_.deleteBlock(*this, block_->id); }}});
    show_all();
}

void ImageBlockWidget::openPreview() {
    const auto assetId = assetIdFromMediaUri(block_->url);
    if (!assetId) {
        return;
    }
    auto run = [](ImageBlockWidget* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, true);
        if (!*alive || !file.bytes || file.bytes->empty()) {
            co_return;
        }
        showImagePreview(
            *self,
            file.asset && file.asset->displayName ? *file.asset->displayName : std::string("Image"),
            std::move(*file.bytes));
    };
    spawn(run(this, alive_, embeds_.context().assets, embeds_.store(), *assetId),
          "media image preview");
}

void ImageBlockWidget::acceptDroppedImage(const std::string& nodeId) {
    // The edit replaces this widget; the pairing runs once the drop has finished.
    embeds_.pairSoon(block_->id, nodeId);
}

int ImageBlockWidget::displayWidth() const {
    return std::clamp(imageDisplayWidth(*block_).value_or(kDefaultImageWidth), kMinImageWidth,
                      kMaxImageWidth);
}

void ImageBlockWidget::setBlock(BlockPtr block) {
    const bool sameAddress = block->url == block_->url;
    block_ = std::move(block);
    if (sameAddress) {
        view_->setDisplaySize(displayWidth(), 0);
        view_->ensureResolution();  // widened past the decoded pixels: decode again, sharper
    }
}

void ImageBlockWidget::resizeTo(int width) {
    if (embeds_.context().editor != nullptr) {
        commitImageWidth(*embeds_.context().editor, block_->id, width);
    }
}

bool ImageBlockWidget::onGripPress(GdkEventButton* event) {
    dragStartX_ = event->x_root;
    dragStartWidth_ = displayWidth();
    grip_.queue_draw();
    return true;
}

bool ImageBlockWidget::onGripMotion(GdkEventMotion* event) {
    if (dragStartX_) {
        const int width =
            std::clamp(dragStartWidth_ + static_cast<int>(event->x_root - *dragStartX_),
                       kMinImageWidth, kMaxImageWidth);
        view_->setDisplaySize(width, 0);
    }
    return true;
}

bool ImageBlockWidget::onGripRelease(GdkEventButton* event) {
    if (dragStartX_) {
        const int width = dragStartWidth_ + static_cast<int>(event->x_root - *dragStartX_);
        dragStartX_.reset();
        grip_.queue_draw();
        resizeTo(width);
    }
    return true;
}

// --- image row ---

ImageRowWidget::ImageRowWidget(MediaEmbeds& embeds, BlockPtr block)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), embeds_(embeds), block_(std::move(block)) {
    get_style_context()->add_class("kv-embed");
    const int height = block_->displayHeight.value_or(kDefaultRowHeight);
    const int available = kRowWidth - 8;
    const int first = available * block_->split / 100;
    for (std::size_t i = 0; i < block_->imageRowItems.size(); ++i) {
        auto* cell = Gtk::manage(new Gtk::EventBox());
        auto* view = Gtk::manage(
            new MediaImageView(embeds, mediaUriForAsset(block_->imageRowItems[i].assetId),
                               i == 0 ? first : available - first, height));
        views_.push_back(view);
        cell->add(*view);
        attachContextMenu(
            *cell,
            {{"Ungroup", [this] { embeds_.ungroupRow(block_->id); }},
             {"Delete image…", [this, cell, i] { embeds_.deleteRowItem(*cell, block_->id, i); }}});
        if (i == 1) {
            // The divider between the two pictures moves the split.
            divider_.set_size_request(8, -1);
            divider_.get_style_context()->add_class("kv-row-divider");
            divider_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                                Gdk::POINTER_MOTION_MASK);
            divider_.signal_button_press_event().connect([this](GdkEventButton* e) {
                dragStart_ = e->x_root;
                dragSplit_ = block_->split;
                return true;
            });
            divider_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
                if (dragStart_) {
                    const int delta = static_cast<int>((e->x_root - *dragStart_) * 100 / kRowWidth);
                    layoutCells(std::clamp(dragSplit_ + delta, kMinSplit, kMaxSplit),
                                block_->displayHeight.value_or(kDefaultRowHeight));
                }
                return true;
            });
            divider_.signal_button_release_event().connect([this](GdkEventButton* e) {
                if (dragStart_) {
                    const int delta = static_cast<int>((e->x_root - *dragStart_) * 100 / kRowWidth);
                    dragStart_.reset();
                    commitSplit(dragSplit_ + delta);
                }
                return true;
            });
            cells_.pack_start(divider_, false, false);
        }
        cells_.pack_start(*cell, false, false);
    }
    pack_start(cells_, false, false);
    // The bottom edge changes the height.
    bottom_.set_size_request(kRowWidth, 8);
    bottom_.get_style_context()->add_class("kv-row-resize");
    bottom_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                       Gdk::POINTER_MOTION_MASK);
    bottom_.signal_button_press_event().connect([this](GdkEventButton* e) {
        dragStart_ = e->y_root;
        dragHeight_ = block_->displayHeight.value_or(kDefaultRowHeight);
        return true;
    });
    bottom_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
        if (dragStart_) {
            layoutCells(block_->split,
                        std::clamp(dragHeight_ + static_cast<int>(e->y_root - *dragStart_),
                                   kMinRowHeight, kMaxRowHeight));
        }
        return true;
    });
    bottom_.signal_button_release_event().connect([this](GdkEventButton* e) {
        if (dragStart_) {
            const int height = dragHeight_ + static_cast<int>(e->y_root - *dragStart_);
            dragStart_.reset();
            commitHeight(height);
        }
        return true;
    });
    pack_start(bottom_, false, false);
    layoutCells(block_->split, height);
    show_all();
}

void ImageRowWidget::layoutCells(int split, int height) {
    const int available = kRowWidth - 8;
    const int first = available * split / 100;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setDisplaySize(i == 0 ? first : available - first, height);
    }
}

void ImageRowWidget::commitSplit(int percent) {
    if (embeds_.context().editor != nullptr) {
        commitImageRowSplit(*embeds_.context().editor, block_->id, percent);
    }
}

void ImageRowWidget::commitHeight(int height) {
    if (embeds_.context().editor != nullptr) {
        commitImageRowHeight(*embeds_.context().editor, block_->id, height);
    }
}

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
    add(box_);
    attachContextMenu(*this,
                      {{"Open", [this] { open(); }},
                       {"Delete attachment…", [this] { embeds_.deleteBlock(*this, block_->id); }}});
    const auto name = block_->altText.empty() ? std::nullopt : std::optional(block_->altText);
    title_.set_text(attachmentDisplayTitle(name, std::nullopt, std::nullopt));
    const auto ext = extensionOfName(title_.get_text());
    icon_.set_from_icon_name(attachmentIconName(attachmentKindIcon(ext, std::nullopt)),
                             Gtk::ICON_SIZE_DND);
    subtitle_.set_text("Preparing attachment…");
    show_all();
    load();
}

void FileBlockWidget::load() {
    const auto assetId = assetIdFromMediaUri(block_->url);
    if (!assetId) {
        subtitle_.set_text(attachmentKindLabel(extensionOfName(title_.get_text()), std::nullopt));
        return;
    }
    auto run = [](FileBlockWidget* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, false);
        if (!*alive) {
            co_return;
        }
        self->asset_ = file.asset;
        const auto name =
            self->block_->altText.empty() ? std::nullopt : std::optional(self->block_->altText);
        if (!file.asset) {
            self->subtitle_.set_text(
                attachmentKindLabel(extensionOfName(self->title_.get_text()), std::nullopt));
            co_return;
        }
        self->title_.set_text(
            attachmentDisplayTitle(name, file.asset->fileExtension, file.asset->mimeType));
        const auto ext = extensionOfName(self->title_.get_text());
        self->icon_.set_from_icon_name(
            attachmentIconName(attachmentKindIcon(ext, file.asset->mimeType)), Gtk::ICON_SIZE_DND);
        std::string subtitle = attachmentKindLabel(ext, file.asset->mimeType) + " • " +
                               formatByteSize(file.asset->byteSize);
        if (!file.path) {
            subtitle += " • " + mediaAvailabilityNotice(file.asset, {}, std::nullopt).title;
        }
        self->subtitle_.set_text(subtitle);
    };
    spawn(run(this, alive_, embeds_.context().assets, embeds_.store(), *assetId),
          "media file load");
}

void FileBlockWidget::open() {
    if (!asset_) {
        return;
    }
    const auto store = embeds_.store();
    auto path = store.confinedPath(asset_->localPath);
    if (!path && asset_->fileExtension) {
        path = store.assetPath(asset_->assetId, *asset_->fileExtension);
    }
    if (!path || !std::filesystem::is_regular_file(*path)) {
        if (embeds_.context().toast) {
            embeds_.context().toast(mediaAvailabilityNotice(asset_, {}, std::nullopt).message,
                                    false);
        }
        return;
    }
    // A program or script is never started by a click: the user confirms first.
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path->c_str(), nullptr, 0, &uncertain);
    const bool executable = type != nullptr && g_content_type_can_be_executable(type);
    g_free(type);
    auto& ctx = embeds_.context();
    if (executable &&
        !(ctx.confirmOpenExecutable && ctx.confirmOpenExecutable(*this, title_.get_text()))) {
        return;
    }
    if (ctx.openFile) {
        ctx.openFile(path->string());
    }
}

void FileBlockWidget::preview() {
    if (!asset_) {
        return;
    }
    const auto store = embeds_.store();
    auto path = store.confinedPath(asset_->localPath);
    if (!path && asset_->fileExtension) {
        path = store.assetPath(asset_->assetId, *asset_->fileExtension);
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (path) {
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
        if (ctx.toast) {
            ctx.toast(mediaAvailabilityNotice(asset_, {}, std::nullopt).message, true);
        }
        return;
    }
    const auto ext = normalizeFileExtension(asset_->fileExtension);
    AttachmentPreviewContent content;
    content.fileName = title_.get_text();
    content.subtitle = subtitle_.get_text();
    content.iconName = attachmentIconName(attachmentKindIcon(ext, asset_->mimeType));
    content.prepared = prepareAttachmentPreview(*bytes, ext, asset_->mimeType);
    content.bytes = std::move(*bytes);
    ctx.showPreview(*this, std::move(content), [this, alive = alive_] {
        if (*alive) {
            open();
        }
    });
}

// --- audio block ---

AudioBlockWidget::AudioBlockWidget(MediaEmbeds& embeds, BlockPtr block)
    : embeds_(embeds), block_(std::move(block)) {
    get_style_context()->add_class("kv-card");
    get_style_context()->add_class("kv-embed");
    box_.set_border_width(8);
    play_.set_image_from_icon_name("media-playback-start-symbolic", Gtk::ICON_SIZE_BUTTON);
    play_.set_tooltip_text("Play");
    play_.set_sensitive(false);
    play_.signal_clicked().connect([this] { controller_.togglePlayPause(); });
    slider_.set_draw_value(false);
    slider_.set_range(0, 1);
    slider_.set_size_request(220, -1);
    slider_.signal_value_changed().connect([this] {
        if (!settingSlider_) {
            controller_.seek(static_cast<std::int64_t>(slider_.get_value()));
        }
    });
    time_.set_text("0:00");
    box_.pack_start(play_, false, false);
    box_.pack_start(slider_, true, true);
    box_.pack_start(time_, false, false);
    transcribe_.set_label("Transcribe");
    transcribe_.set_sensitive(false);
    // Transcription of voice notes does not run on this platform yet.
    transcribe_.signal_clicked().connect([this] {
        if (embeds_.context().toast) {
            embeds_.context().toast("Coming soon to Linux", false);
        }
    });
    box_.pack_start(transcribe_, false, false);
    add(box_);
    attachContextMenu(*this,
                      {{"Delete voice note…", [this] { embeds_.deleteBlock(*this, block_->id); }}});
    controller_.setOnChange([this] { refresh(); });
    show_all();
    load();
}

void AudioBlockWidget::refresh() {
    const bool playing = controller_.state() == PlaybackState::playing;
    play_.set_image_from_icon_name(
        playing ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
        Gtk::ICON_SIZE_BUTTON);
    play_.set_tooltip_text(playing ? "Pause" : "Play");
    play_.set_sensitive(controller_.source().has_value() && !controller_.error());
    transcribe_.set_sensitive(controller_.source().has_value() && !controller_.error());
    const auto duration = controller_.durationMs();
    const auto position = std::min(controller_.positionMs(), std::max<std::int64_t>(duration, 0));
    settingSlider_ = true;
    slider_.set_range(0, std::max<double>(1, static_cast<double>(duration)));
    slider_.set_value(static_cast<double>(position));
    settingSlider_ = false;
    slider_.set_sensitive(controller_.canSeek());
    if (controller_.isUnavailable()) {
        time_.set_text("Audio unavailable");
    } else if (playing || controller_.state() == PlaybackState::paused ||
               controller_.state() == PlaybackState::completed) {
        time_.set_text(formatPlaybackDuration(position) + " / " + formatPlaybackDuration(duration));
    } else {
        time_.set_text(formatPlaybackDuration(duration));
    }
}

void AudioBlockWidget::load() {
    const auto assetId = assetIdFromMediaUri(block_->url);
    if (!assetId) {
        time_.set_text("Audio unavailable");
        return;
    }
    auto run = [](AudioBlockWidget* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, false);
        if (!*alive) {
            co_return;
        }
        if (!file.path) {
            self->time_.set_text(mediaAvailabilityNotice(file.asset, {}, std::nullopt).title);
            co_return;
        }
        self->controller_.setSource(file.path->string());
    };
    spawn(run(this, alive_, embeds_.context().assets, embeds_.store(), *assetId),
          "media audio load");
}

}  // namespace kestrova::media
