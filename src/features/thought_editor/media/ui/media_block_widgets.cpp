/*
 * Shows a picture of a note as an editor block: a view loads and decodes the picture, and the
 * block widget around it adds the resize grip, action bar, menu, drag and drop and source strip.
 * The view reads and decodes on workers, returns to the main loop to touch GTK, and tests a shared
 * alive flag after its waits because the widget may have gone. Changes to the note go out through
 * the editor or the embeds object, and setBlock() takes in a changed block. Selection, hover and a
 * running resize meet in followSelection(), which decides which controls are out.
 */
#include "features/thought_editor/media/ui/media_block_widgets.h"
#include "design/widgets/drawing_layer.h"
#include "features/thought_editor/media/ui/media_block_support.h"

#include <gdkmm/general.h>
#include <giomm/appinfo.h>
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
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_preview.h"
#include "features/thought_editor/media/media_types.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "features/thought_editor/media/ui/media_download_status_view.h"

namespace kestrova::media {

using thought_editor::BlockPtr;

using detail::AssetFile;
using detail::markMissing;
using detail::readAssetFile;

namespace {

constexpr int kDefaultImageWidth = 360;

// The prefix is matched as written. Any other address goes on to the asset lookup in load(), which
// ends as broken when it yields no id.
bool webAddress(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

// Pictures of a note dragged onto each other inside the app.
const char* const kImageNodeTarget = "application/x-kestrova-image-node";

}  // namespace

// The handler owns the actions for as long as it stays connected, so whatever they capture must
// live as long as the widget. It runs ahead of the widget's default handler; a right press ends
// here, and other presses pass on.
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
    // Without a fixed height the space is held at 4:3 until the real proportions are known: a
    // width of 360 reserves 270.
    picture_.set_size_request(width_, height_ > 0 ? height_ : width_ * 3 / 4);
    add(picture_);
    note_.set_line_wrap(true);
    note_.set_max_width_chars(30);
    note_.set_halign(Gtk::ALIGN_CENTER);
    note_.set_valign(Gtk::ALIGN_END);
    note_.set_margin_bottom(10);
    add_overlay(note_);
    show_all();
    // A web or malformed address settles inside this call, before setOnSettled() can have been
    // used, so an owner learns of that result from viewState().
    load();
}

// Running loads and idle callbacks hold their own copy of this flag and read it before they touch
// the view, so it has to be cleared before the members go.
MediaImageView::~MediaImageView() {
    *alive_ = false;
    // A container destroyed from GTK's side takes the picture (and its tick) with it first.
    if (fadeTick_ != 0 && picture_.gobj() != nullptr) {
        picture_.remove_tick_callback(fadeTick_);
    }
}

// The value is put at 0 and sent towards 1 from the same moment, and the picture is hidden at once
// so that it does not flash at full strength before the first frame tick.
void MediaImageView::fadeIn() {
    const gint64 now = g_get_monotonic_time();
    fade_.setTarget(0, now, false);
    fade_.setTarget(1, now);
    picture_.set_opacity(0);
    // A tick that still runs reads the new target by itself; a second one would overwrite the id
    // the destructor needs.
    if (fadeTick_ == 0) {
        fadeTick_ = picture_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            const gint64 at = g_get_monotonic_time();
            picture_.set_opacity(fade_.valueAt(at));
            if (fade_.runningAt(at)) {
                return true;
            }
            // Returning false removes the callback, so its id is forgotten here; otherwise the
            // destructor would remove one that no longer exists.
            fadeTick_ = 0;
            return false;
        });
    }
}

// The size is remembered even while there is no picture: a load that ends later fits its result to
// these values, not to the ones it was started with.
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
    // The tighter side decides. A pixbuf of 1600 x 1200 at width 360 has a scale of 0.225 and
    // becomes 360 x 270; with a height of 200 the scale drops to 0.167 and it becomes 267 x 200.
    if (height_ > 0) {
        scale = std::min(scale, height_ / ph);
    }
    // A very flat picture would round to nothing: 4000 x 1 at width 360 gives a height of 0.09.
    // One pixel is the floor, as a pixbuf cannot be scaled to a side of 0.
    const int w = std::max(1, static_cast<int>(std::lround(pw * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(ph * scale)));
    // At the decoded size the picture is shown as it is: no second copy of its pixels.
    if (w == static_cast<int>(pw) && h == static_cast<int>(ph)) {
        // The wrapper takes over one reference, so an extra one is added for it and pixbuf_ keeps
        // its own. The scaled copy below is new and hands over the reference it came with.
        picture_.set(Glib::wrap(GDK_PIXBUF(g_object_ref(pixbuf_.get()))));
    } else {
        picture_.set(Glib::wrap(gdk_pixbuf_scale_simple(pixbuf_.get(), w, h, GDK_INTERP_BILINEAR)));
    }
    picture_.set_size_request(width_, height_ > 0 ? height_ : h);
}

void MediaImageView::ensureResolution() {
    // Compared in device pixels: a width of 800 on a display of scale 2 needs 1600, so a pixbuf
    // decoded for 360 (720 wide) is loaded again.
    if (pixbuf_ && width_ * std::max(1, get_scale_factor()) > gdk_pixbuf_get_width(pixbuf_.get())) {
        load();
    }
}

void MediaImageView::showMissing(const std::optional<db::MediaAsset>& asset,
                                 const std::string& assetId) {
    // A load that fails again while the panel is up keeps that panel. Once it was removed, the
    // null pointer lets a later failure build a new one.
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

// Changes of state_ go through here. An icon replaces whatever the image held, while shown leaves
// it alone, so the picture must be set before this is called with shown.
void MediaImageView::showState(ImageViewState state, const std::string& text) {
    state_ = state;
    note_.set_text(text);
    note_.set_visible(!text.empty());
    if (state != ImageViewState::shown) {
        picture_.set_from_icon_name(
            state == ImageViewState::loading ? "image-loading-symbolic" : "image-missing-symbolic",
            Gtk::ICON_SIZE_DIALOG);
    }
    // Loading is not an end. The other states report each time, so a picture that was decoded
    // again for a larger width reports once more.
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
    // A reload keeps the present picture on screen instead of falling back to the loading icon.
    if (!pixbuf_) {
        showState(ImageViewState::loading, "");
    }
    // Decoding aims at device pixels: a width of 360 at scale 2 asks for 720, which keeps the
    // picture sharp.
    const int scale = std::max(1, get_scale_factor());
    // The lambda captures nothing, since its closure is gone when load() returns while the
    // coroutine may still wait. Its parameters are kept in the coroutine's own frame and last
    // until it ends.
    auto run = [](MediaImageView* self, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store, std::string id,
                  int width, int height) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, true);
        // The view may have been destroyed during the wait, so self must not be touched before
        // this test. Both the test and the use happen on the main loop, with no wait between them.
        if (!*alive) {
            co_return;
        }
        if (!file.bytes || file.bytes->empty()) {
            // Only a row that names a local file is marked: without a path it claims nothing that
            // has to be corrected. The panel is shown in both cases.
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
        // Bytes that are there but cannot be decoded count as broken, not missing, so no download
        // panel is offered for them.
        if (!pixbuf) {
            self->showState(ImageViewState::broken, "Image unavailable");
            co_return;
        }
        // Only a first picture fades in; a sharper decode takes the place of the old one without a
        // blink.
        const bool first = !self->pixbuf_;
        self->pixbuf_ = std::move(pixbuf);
        // Takes the view's present size, which a resize may have changed during the decode.
        // pixbuf_ has to be set first, or this call would only reserve space.
        self->setDisplaySize(self->width_, self->height_);
        if (first) {
            self->fadeIn();
        }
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
    // A height of 0 lets the height follow from the picture's proportions.
    view_ = Gtk::manage(new MediaImageView(embeds_, block_->url, displayWidth(), 0));
    overlay_.add(*view_);
    border_ = Gtk::manage(new MediaBorder(*view_, 10));
    design::addDrawingLayer(overlay_, *border_);
    // A touch area of 28 x 72 around an upright capsule on the right edge.
    grip_.set_size_request(28, 72);
    grip_.set_halign(Gtk::ALIGN_END);
    grip_.set_valign(Gtk::ALIGN_CENTER);
    grip_.set_visible_window(false);
    // The capsule drawn inside has a window of its own: above it, the grip hears the presses.
    grip_.set_above_child(true);
    grip_.get_style_context()->add_class("kv-resize-grip");
    grip_.set_tooltip_text("Resize");
    grip_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    grip_.signal_button_press_event().connect(sigc::mem_fun(*this, &ImageBlockWidget::onGripPress),
                                              false);
    grip_.signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &ImageBlockWidget::onGripMotion), false);
    grip_.signal_button_release_event().connect(
        sigc::mem_fun(*this, &ImageBlockWidget::onGripRelease), false);
    capsule_ = Gtk::manage(new ImageResizeGripCapsule());
    grip_.add(*capsule_);
    // The cursor belongs to the GDK window, which the grip does not have before it is realized.
    grip_.signal_realize().connect([this] {
        grip_.get_window()->set_cursor(Gdk::Cursor::create(grip_.get_display(), "ew-resize"));
    });
    overlay_.add_overlay(grip_);
    column_.pack_start(overlay_, false, false);
    source_.set_relief(Gtk::RELIEF_NONE);
    source_.set_halign(Gtk::ALIGN_START);
    source_.set_image_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_MENU);
    source_.set_always_show_image(true);
    // Keeps the show_all() below from revealing the strip for a picture without a source;
    // showSource() alone decides.
    source_.set_no_show_all(true);
    source_.signal_clicked().connect([this] {
        // Sources are stored as http(s) addresses only; the browser opens them.
        if (auto url = imageSourceUrl(*block_)) {
            try {
                Gio::AppInfo::launch_default_for_uri(*url);
            } catch (const Glib::Error& e) {
                debugLog("Could not open an image source", {}, e.what().raw());
            }
        }
    });
    column_.pack_start(source_, false, false);
    add(column_);
    showSource();
    const std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry(kImageNodeTarget, Gtk::TARGET_SAME_APP, 0)};
    // Held still for a moment, the picture is picked up; moving at once is no drag.
    selection_.enableLongPressDrag(
        [this, list = Gtk::TargetList::create(targets)](GdkEvent& press) {
            // The negative coordinates make GTK take the starting point from the press event
            // itself.
            gtk_drag_begin_with_coordinates(GTK_WIDGET(gobj()), list->gobj(), GDK_ACTION_MOVE, 1,
                                            &press, -1, -1);
        });
    // The payload is just the id of the dragged block; the picture it is dropped on passes it to
    // acceptDroppedImage().
    signal_drag_data_get().connect([this](const Glib::RefPtr<Gdk::DragContext>&,
                                          Gtk::SelectionData& data, guint,
                                          guint) { data.set(kImageNodeTarget, block_->id); });
    drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>& context, int,
                                               int, const Gtk::SelectionData& data, guint,
                                               guint time) {
        setDropHighlighted(false);
        acceptDroppedImage(data.get_data_as_string());
        context->drag_finish(true, false, time);
    });
    signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            setDropHighlighted(!draggedAway_);
            if (draggedAway_) {
                // A picture is no target for itself: the pointer says so and a release there
                // drops nothing.
                context->drag_status(Gdk::DragAction(0), time);
                return true;
            }
            return false;
        },
        false);
    signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { setDropHighlighted(false); });
    // While dragged, the picture stays behind at 45 %; the pointer carries it at 92 %.
    signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
        // Lets the motion handler above recognise that the picture hovers over itself.
        draggedAway_ = true;
        view_->set_opacity(kDraggedCardOpacity);
        // Without a picture on screen there is no icon to set, and GTK's default one stays under
        // the pointer.
        if (auto icon = dragIcon()) {
            // The pointer holds it by its middle (the offset counts device pixels).
            cairo_surface_set_device_offset(icon->cobj(), icon->get_width() / 2.0,
                                            icon->get_height() / 2.0);
            context->set_icon(icon);
        }
    });
    // GTK sends this after a cancelled drag as well as after a drop, so neither the flag nor the
    // faded view is left behind.
    signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
        draggedAway_ = false;
        view_->set_opacity(1);
    });
    overlay_.add_overlay(bar_);
    add_events(Gdk::BUTTON_PRESS_MASK);
    signal_button_press_event().connect(sigc::mem_fun(*this, &ImageBlockWidget::onPress), false);
    // The grip shows while the pointer is over the picture, the block is active or a resize
    // runs; the bar and the accent only while the block is active.
    grip_.set_no_show_all(true);
    bar_.set_no_show_all(true);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    signal_enter_notify_event().connect(
        [this](GdkEventCrossing*) {
            hovered_ = true;
            followSelection();
            return false;
        },
        false);
    signal_leave_notify_event().connect(
        [this](GdkEventCrossing* event) {
            // Moving onto a child window, such as the grip's, is also reported as leaving, with
            // the detail inferior. The pointer is still over the block then, and counting it as
            // gone would hide the grip just as it is reached for.
            if (event->detail != GDK_NOTIFY_INFERIOR) {
                hovered_ = false;
                followSelection();
            }
            return false;
        },
        false);
    show_all();
    // The selection calls followSelection(), which uses capsule_ and border_, so the node id is
    // set only after both exist. The direct call then brings the controls into their first state.
    selection_.setNodeId(block_->id);
    followSelection();
}

bool ImageBlockWidget::active() const {
    return selection_.active();
}

// Works out the visible controls afresh from the selection, the hover and a running resize. Code
// that changes hovered_ or dragStartX_ has to call it afterwards, as the handlers here do.
void ImageBlockWidget::followSelection() {
    const bool active = selection_.active();
    const bool gripShown = active || hovered_ || dragStartX_;
    if (gripShown && !grip_.get_visible()) {
        // The capsule is shown by hand: the grip is exempt from show_all(), and that skips its
        // child as well.
        capsule_->show();
        grip_.show();
    }
    if (!gripShown) {
        grip_.hide();
    }
    capsule_->setSelected(gripShown);
    // The bar stays away during a resize. Its actions are gathered as it appears, so they fit the
    // state at that moment; a bar that is already out keeps those it has.
    if (active && !dragStartX_) {
        if (!bar_.get_visible()) {
            bar_.setActions(actions(), compactImageActionBar(displayWidth(), false));
            bar_.show();
        }
    } else {
        bar_.hide();
    }
    updateBorder();
}

Cairo::RefPtr<Cairo::ImageSurface> ImageBlockWidget::dragIcon() {
    constexpr double kRadius = 10;
    constexpr double kOpacity = 0.92;
    Gtk::Image& picture = const_cast<Gtk::Image&>(view_->picture());
    // While the view is loading or has no picture, the image holds an icon name instead of a
    // pixbuf, and nothing is carried.
    const auto shown = picture.get_storage_type() == Gtk::IMAGE_PIXBUF
                           ? picture.get_pixbuf()
                           : Glib::RefPtr<Gdk::Pixbuf>();
    if (!shown || shown->get_width() <= 0 || shown->get_height() <= 0) {
        return {};
    }
    // The picture is as wide as the block (before it has a place, as wide as it is drawn).
    const int blockWidth =
        view_->get_allocated_width() > 1 ? view_->get_allocated_width() : shown->get_width();
    const int width = std::min(blockWidth, kDragIconMaxWidth);
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * shown->get_height() /
                                                 shown->get_width())));
    // The surface has device pixels while the drawing keeps logical units: an 800 x 600 picture in
    // a block 800 wide becomes an icon of 260 x 195, and at scale 2 the surface behind it is 520 x
    // 390.
    const int scale = std::max(1, get_scale_factor());
    auto icon = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale);
    cairo_surface_set_device_scale(icon->cobj(), scale, scale);
    auto cr = Cairo::Context::create(icon);
    // The clip is set before the scaling below, so the corners keep their radius in icon units
    // whatever the size of the picture.
    design::cairo::roundedRect(cr, 0, 0, width, height, kRadius);
    cr->clip();
    cr->scale(static_cast<double>(width) / shown->get_width(),
              static_cast<double>(height) / shown->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, shown, 0, 0);
    cr->paint_with_alpha(kOpacity);
    return icon;
}

// Motion events arrive in a stream while a picture hovers; the border is touched only when the
// answer changes.
void ImageBlockWidget::setDropHighlighted(bool highlighted) {
    if (highlighted != dropHighlighted_) {
        dropHighlighted_ = highlighted;
        updateBorder();
    }
}

void ImageBlockWidget::updateBorder() {
    // A hovering picture wins; else the accent while the picture's controls are out.
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    if (dropHighlighted_) {
        border_->setColor(scheme.tertiaryOrSecondary());
    } else if (selection_.active() || dragStartX_) {
        border_->setColor(scheme.primary);
    } else {
        border_->setColor(std::nullopt);
    }
}

// Brings the controls out whatever the selection says; the next followSelection() may hide them
// again.
void ImageBlockWidget::showActionBar() {
    bar_.setActions(actions(), compactImageActionBar(displayWidth(), false));
    bar_.show();
    capsule_->show();
    capsule_->setSelected(true);
    grip_.show();
}

// Built from the state at this moment. The handlers capture this widget, so they must not run
// after it has gone. Copy keeps the asset id of now, while the others look at block_ when they
// run.
std::vector<ImageAction> ImageBlockWidget::actions() {
    const auto assetId = assetIdFromMediaUri(block_->url);
    const auto state = view_->viewState();
    ImageActionHandlers handlers;
    // A picture that cannot be decoded still counts as a source, while one that is loading or
    // missing does not.
    handlers.hasDisplaySource =
        assetId && (state == ImageViewState::shown || state == ImageViewState::broken);
    handlers.hasSourceUrl = imageSourceUrl(*block_).has_value();
    if (assetId) {
        handlers.copy = [this, id = *assetId] { embeds_.copyImage(id); };
    }
    handlers.view = [this] { openPreview(); };
    handlers.editSource = [this] { embeds_.editImageSource(*this, block_->id); };
    handlers.remove = [this] { embeds_.deleteBlock(*this, block_->id); };
    return imageActions(handlers);
}

bool ImageBlockWidget::onPress(GdkEventButton* event) {
    // GTK adds separate double and triple press events to the plain ones; they are passed over, as
    // taps_ counts the plain presses itself.
    if (event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    if (event->button == 3) {
        selection_.select();
        showImageActionMenu(*this, event, actions());
        return true;
    }
    if (event->button == 1) {
        // GDK gives the time in milliseconds and the detector is fed microseconds: 1500 becomes
        // 1500000.
        const bool second =
            taps_.registerTap(std::nullopt, static_cast<std::int64_t>(event->time) * 1000);
        selection_.select();
        if (second) {
            // A double click opens the picture; holding it on does not pick it up as well.
            selection_.cancelLongPress();
            openPreview();
        }
    }
    return false;  // held, the press still picks the picture up
}

void ImageBlockWidget::openPreview() {
    // A web picture has no asset id, so a double click on it opens nothing.
    if (const auto assetId = assetIdFromMediaUri(block_->url)) {
        openImageAssetPreview(embeds_, *this, alive_, *assetId);
    }
}

// The owner is held as a plain pointer, so alive must be the flag that the owner clears when it is
// destroyed. The id is copied into the coroutine, and the caller's string may go at once. A file
// that is gone or empty ends the preview without a message.
void openImageAssetPreview(MediaEmbeds& embeds, Gtk::Widget& owner, std::shared_ptr<bool> alive,
                           const std::string& assetId) {
    auto run = [](Gtk::Widget* owner, std::shared_ptr<bool> alive,
                  notes::MediaAssetsRepository* assets, LocalMediaStore store,
                  std::string id) -> Task<void> {
        AssetFile file = co_await readAssetFile(assets, store, id, true);
        if (!*alive || !file.bytes || file.bytes->empty()) {
            co_return;
        }
        // A large photo takes a while to decode: not on the main loop.
        co_await onWorker();
        PixbufPtr picture = decodePreviewPicture(*file.bytes);
        co_await onMain();
        if (!*alive) {
            co_return;
        }
        showImagePreview(
            *owner,
            file.asset && file.asset->displayName ? *file.asset->displayName : std::string("Image"),
            std::move(picture));
    };
    spawn(run(&owner, std::move(alive), embeds.context().assets, embeds.store(), assetId),
          "media image preview");
}

void ImageBlockWidget::acceptDroppedImage(const std::string& nodeId) {
    // The edit replaces this widget; the pairing runs once the drop has finished.
    embeds_.pairSoon(block_->id, nodeId);
}

// A block without a stored width is shown at 360. A stored width outside the limits is pulled
// inside them for display only; the block itself keeps its value.
int ImageBlockWidget::displayWidth() const {
    return std::clamp(imageDisplayWidth(*block_).value_or(kDefaultImageWidth), kMinImageWidth,
                      kMaxImageWidth);
}

void ImageBlockWidget::showSource() {
    const auto url = imageSourceUrl(*block_);
    source_.set_label(url ? sourceStripText(*url) : "");
    source_.set_tooltip_text(url.value_or(""));
    source_.set_visible(url.has_value());
}

// Text that GLib cannot parse as an address, or that has no host, comes back unchanged, so the
// strip still has a label.
std::string sourceStripText(const std::string& source) {
    GUri* uri = g_uri_parse(source.c_str(), G_URI_FLAGS_NONE, nullptr);
    std::string out = source;
    if (uri != nullptr) {
        if (const char* host = g_uri_get_host(uri); host != nullptr && *host != '\0') {
            // The host belongs to uri, so it is copied before the address is released below.
            out = host;
        }
        g_uri_unref(uri);
    }
    return out;
}

void ImageBlockWidget::setBlock(BlockPtr block) {
    // Compared before block_ is replaced, because the old address is lost afterwards.
    const bool sameAddress = block->url == block_->url;
    block_ = std::move(block);
    showSource();
    if (sameAddress) {
        // The block's width wins over one that a drag left in the view.
        view_->setDisplaySize(displayWidth(), 0);
        view_->ensureResolution();  // widened past the decoded pixels: decode again, sharper
    }
}

void ImageBlockWidget::resizeTo(int width) {
    // With no editor there is nothing to commit to, and the call does nothing.
    if (embeds_.context().editor != nullptr) {
        commitImageWidth(*embeds_.context().editor, block_->id, width);
    }
}

bool ImageBlockWidget::onGripPress(GdkEventButton* event) {
    capsule_->setActive(true);  // stops the shine
    // Measured against the screen, because the grip moves along with the edge it drags: positions
    // relative to the grip would shift with every step. It is set before followSelection(), which
    // takes a value here as a running resize.
    dragStartX_ = event->x_root;
    followSelection();
    dragStartWidth_ = displayWidth();
    grip_.queue_draw();
    // The press ends here and does not reach the block's onPress(), so taking hold of the grip
    // neither selects the block nor counts towards a double click.
    return true;
}

bool ImageBlockWidget::onGripMotion(GdkEventMotion* event) {
    if (dragStartX_) {
        // The distance is taken from the start of the drag, not from the last step, so rounding
        // does not add up. Pressed at 1000 with a width of 360, a pointer at 1085 gives 445.
        const int width =
            std::clamp(dragStartWidth_ + static_cast<int>(event->x_root - *dragStartX_),
                       kMinImageWidth, kMaxImageWidth);
        // Only the view changes while dragging, scaled from the pixels it already has. The block
        // stays as it is until the release, and a sharper decode waits for setBlock().
        view_->setDisplaySize(width, 0);
    }
    return true;
}

bool ImageBlockWidget::onGripRelease(GdkEventButton* event) {
    if (dragStartX_) {
        const int width = dragStartWidth_ + static_cast<int>(event->x_root - *dragStartX_);
        // The width is worked out before the start is cleared, and the start is cleared before
        // followSelection(), so that the bar can come back. The commit is last: if the edit leads
        // to a setBlock() at once, the resize is already over.
        dragStartX_.reset();
        capsule_->setActive(false);
        followSelection();
        resizeTo(width);
    }
    return true;
}

}  // namespace kestrova::media
