/*
 * Shows a picture on a full-window page that can be zoomed, panned and pulled down to close, and
 * builds the dialogs that hold it. Event handlers turn input into zoomBy or the dragBegin,
 * dragUpdate, dragEnd sequence, which change zoom_ or dismiss_ and queue a redraw; drawPage then
 * works out the geometry afresh from that state and the current allocation. Two eased values,
 * shown_ for the pull-down and entrance_ for the arrival, are read against the monotonic clock,
 * with tick callbacks asking for frames while they run. Closing goes through the close_ callback,
 * which the dialog builders bind to RESPONSE_CLOSE.
 */
#include "features/thought_editor/media/ui/image_preview_card.h"

#include <gdkmm/general.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "features/thought_editor/media/ui/attachment_preview.h"

namespace kestrova::media {

namespace {
constexpr double kFrameRadius = 18;
// Zoom factor of one wheel notch; the keys apply it twice, 1.15 * 1.15 = 1.3225 per press.
constexpr double kWheelStep = 1.15;
// Decoded at most this large; the frame is at most 1200 wide, zoom shows finer detail up to it.
constexpr int kPreviewDecodeSide = 4000;
}  // namespace

ImagePreviewCard::ImagePreviewCard(PixbufPtr pixbuf, std::function<void()> close)
    : pixbuf_(std::move(pixbuf)), close_(std::move(close)) {
    // Without focus the card gets no key events, so it must be focusable before the dialog
    // builders call grab_focus.
    set_can_focus(true);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
               Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
}

ImagePreviewCard::~ImagePreviewCard() {
    // A dialog destroyed from GTK's side takes the card and its ticks first.
    if (gobj() == nullptr) {
        return;
    }
    // The callbacks capture this, so one still registered must go before the members do. An id of
    // 0 means none is registered.
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
    if (entranceTick_ != 0) {
        remove_tick_callback(entranceTick_);
    }
}

double ImagePreviewCard::shownOffset() const {
    return shown_.valueAt(g_get_monotonic_time());
}

// Centres the frame in the widget and adds the pull. At 1440 x 900 it is 1200 x 868 at (120, 16);
// an offset of 90 moves it down by 90 / 900 * 868 = 86.8. The width never falls below 1, so the
// divisions in fitted stay meaningful, and the height never falls below 280, so in a window 200
// high the frame starts at y = -40 and runs past both edges.
ImagePreviewCard::Frame ImagePreviewCard::frame() const {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double width = std::max(1.0, std::min(w - 20, 1200.0));
    const double height = std::max(h - 32, 280.0);
    // Pulled down by the drag offset, as a share of the window's height.
    const double shift = h > 0 ? shownOffset() / h * height : 0;
    return {(w - width) / 2, (h - height) / 2 + shift, width, height};
}

// Takes the smaller of the two ratios so the whole picture fits: 2000 x 1000 in a 1200 x 868 frame
// scales by 0.6 to 1200 x 600. The ratio is not capped at 1, so small pictures are enlarged.
// Without a picture the frame's own size comes back.
void ImagePreviewCard::fitted(const Frame& f, double& width, double& height) const {
    width = f.width;
    height = f.height;
    if (pixbuf_) {
        const double pw = gdk_pixbuf_get_width(pixbuf_.get());
        const double ph = gdk_pixbuf_get_height(pixbuf_.get());
        const double scale = std::min(f.width / pw, f.height / ph);
        width = pw * scale;
        height = ph * scale;
    }
}

void ImagePreviewCard::on_map() {
    Gtk::DrawingArea::on_map();
    // The page comes in over 180 ms: fading up while it grows from 0.96.
    const gint64 now = g_get_monotonic_time();
    // Jumps to 0 without easing first, so that the second call has a distance to ease over; this
    // also replays the entrance each time the card is mapped again.
    entrance_.setTarget(0, now, false);
    entrance_.setTarget(1, now);
    if (entranceTick_ == 0) {
        entranceTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // The redraw is queued before the check, so the frame that finds the easing finished
            // still paints the final state.
            queue_draw();
            if (entrance_.runningAt(g_get_monotonic_time())) {
                return true;
            }
            // Cleared because returning false removes the callback: the destructor must not remove
            // it a second time, and the next on_map must be able to add a new one.
            entranceTick_ = 0;
            return false;
        });
    }
}

double ImagePreviewCard::entrance() const {
    return entrance_.valueAt(g_get_monotonic_time());
}

bool ImagePreviewCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double t = entrance();
    if (t >= 1) {
        drawPage(cr);
        return true;
    }
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    const double scale = 0.96 + 0.04 * t;
    // The page is drawn into a group and faded as one image; fading the backdrop, frame and
    // picture separately would let them show through each other. At t = 0.5 it is drawn at scale
    // 0.98 and half opacity.
    cr->push_group();
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    cr->translate(-cx, -cy);
    drawPage(cr);
    // Popping the group also restores the state saved by push_group, so neither the scaling nor
    // the clip set in drawPage affects the paint below.
    cr->pop_group_to_source();
    cr->paint_with_alpha(t);
    return true;
}

bool ImagePreviewCard::drawPage(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double h = get_allocated_height();
    // The backdrop follows the drag state itself, while the frame is placed by the eased
    // shownOffset.
    cr->set_source_rgba(0, 0, 0, dismiss_.backdropOpacity(h));
    cr->paint();
    const Frame f = frame();
    cr->begin_new_sub_path();
    // One arc per corner, clockwise from the top right; cairo joins each arc to the next with a
    // straight side.
    cr->arc(f.x + f.width - kFrameRadius, f.y + kFrameRadius, kFrameRadius, -M_PI / 2, 0);
    cr->arc(f.x + f.width - kFrameRadius, f.y + f.height - kFrameRadius, kFrameRadius, 0, M_PI / 2);
    cr->arc(f.x + kFrameRadius, f.y + f.height - kFrameRadius, kFrameRadius, M_PI / 2, M_PI);
    cr->arc(f.x + kFrameRadius, f.y + kFrameRadius, kFrameRadius, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgb(0, 0, 0);
    // The path is kept after filling so it can serve as the clip, which holds a zoomed or panned
    // picture inside the rounded corners.
    cr->fill_preserve();
    cr->clip();
    if (!pixbuf_) {
        // The broken-picture mark: a crossed frame.
        cr->set_source_rgba(1, 1, 1, 0.6);
        cr->set_line_width(3);
        const double cx = f.x + f.width / 2;
        const double cy = f.y + f.height / 2;
        cr->rectangle(cx - 28, cy - 22, 56, 44);
        cr->move_to(cx - 28, cy - 22);
        cr->line_to(cx + 28, cy + 22);
        cr->stroke();
        return true;
    }
    double fw = 0;
    double fh = 0;
    fitted(f, fw, fh);
    const double scale = zoom_.scale();
    // Pan is measured from the frame's centre, so at zero pan the picture sits in the middle at
    // any zoom.
    const double cx = f.x + f.width / 2 + zoom_.panX();
    const double cy = f.y + f.height / 2 + zoom_.panY();
    // Moves to the zoomed picture's top left corner while units are still widget pixels; after the
    // scale below, the same numbers would mean picture pixels.
    cr->translate(cx - fw * scale / 2, cy - fh * scale / 2);
    // Maps picture pixels to the screen: 2000 pixels fitted to 1200 and zoomed 2x give 1200 * 2 /
    // 2000 = 1.2.
    cr->scale(fw * scale / gdk_pixbuf_get_width(pixbuf_.get()),
              fh * scale / gdk_pixbuf_get_height(pixbuf_.get()));
    gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf_.get(), 0, 0);
    // The filter belongs to the current source pattern, so it has to be set after the pixbuf
    // becomes the source.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    return true;
}

// Hands the point over relative to the frame's centre, the origin pan uses: with a frame at x =
// 120, 1200 wide, a pointer at 820 becomes 100. The fitted size and the frame size go along so the
// pan can be related to both.
void ImagePreviewCard::zoomBy(double factor, double x, double y) {
    const Frame f = frame();
    double fw = 0;
    double fh = 0;
    fitted(f, fw, fh);
    zoom_.zoomAbout(factor, x - (f.x + f.width / 2), y - (f.y + f.height / 2), fw, fh, f.width,
                    f.height);
    queue_draw();
}

bool ImagePreviewCard::on_scroll_event(GdkEventScroll* event) {
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        dy = event->delta_y;
    }
    if (dy != 0) {
        // The exponent makes steps multiply, so one notch up (1.15) and one down (about 0.87)
        // cancel out. A smooth delta of 0.5 zooms by about 0.93.
        zoomBy(std::pow(kWheelStep, -dy), event->x, event->y);
    }
    return true;
}

bool ImagePreviewCard::on_key_press_event(GdkEventKey* event) {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    switch (event->keyval) {
        case GDK_KEY_plus:
        // Accepted as well because plus shares this key on common layouts, so zooming in works
        // without Shift.
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            zoomBy(kWheelStep * kWheelStep, cx, cy);
            return true;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            zoomBy(1 / (kWheelStep * kWheelStep), cx, cy);
            return true;
        case GDK_KEY_0:
            zoom_.reset();
            queue_draw();
            return true;
        default:
            // Unhandled keys, Escape among them, go on to the parent widgets.
            return false;
    }
}

// Fixes the kind of drag for its whole length, so a change of zoom midway does not turn a pull
// into a pan.
void ImagePreviewCard::dragBegin(double x, double y, std::uint32_t timeMs) {
    dragging_ = true;
    // Zoomed, a drag moves the picture; at 1x it pulls the card down.
    panning_ = zoom_.scale() > PreviewZoom::kMinScale;
    lastX_ = x;
    lastY_ = y;
    lastTime_ = timeMs;
    // Reset so that a press released without motion does not inherit the speed of an earlier
    // flick.
    speed_ = 0;
}

void ImagePreviewCard::dragUpdate(double x, double y, std::uint32_t timeMs) {
    // Motion events also arrive with no button held, and those must not move anything.
    if (!dragging_) {
        return;
    }
    const double dx = x - lastX_;
    const double dy = y - lastY_;
    if (panning_) {
        const Frame f = frame();
        double fw = 0;
        double fh = 0;
        fitted(f, fw, fh);
        zoom_.panBy(dx, dy, fw, fh, f.width, f.height);
    } else {
        dismiss_.update(dy, get_allocated_height());
        // Set without easing, so the card stays under the pointer during the pull.
        shown_.setTarget(dismiss_.offset(), g_get_monotonic_time(), false);
        // Two events in the same millisecond would divide by zero, and an earlier time would wrap
        // round in unsigned arithmetic; the last speed is kept then. For example, 12 px in 8 ms is
        // 1500 px per second.
        if (timeMs > lastTime_) {
            speed_ = dy * 1000.0 / (timeMs - lastTime_);
        }
    }
    lastX_ = x;
    lastY_ = y;
    lastTime_ = timeMs;
    queue_draw();
}

void ImagePreviewCard::dragEnd() {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    // A pan never reaches dismiss_.end. The drag is ended before close_ is tested, so a card
    // without a callback still finishes its pull and eases back.
    if (!panning_ && dismiss_.end(speed_) && close_) {
        close_();
        // Leaves at once, touching no member after the callback.
        return;
    }
    // Back in place over 120 ms from where it was let go.
    shown_.setTarget(dismiss_.offset(), g_get_monotonic_time(), get_mapped());
    // One callback is enough even if releases follow quickly, since it reads shown_ afresh each
    // frame. An unmapped card takes its value without easing and needs none.
    if (tick_ == 0 && shown_.runningAt(g_get_monotonic_time())) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (shown_.runningAt(g_get_monotonic_time())) {
                return true;
            }
            tick_ = 0;
            return false;
        });
    }
    queue_draw();
}

bool ImagePreviewCard::on_button_press_event(GdkEventButton* event) {
    // Any button brings the keyboard back to the card, for instance after the close button has
    // taken focus.
    grab_focus();
    if (event->button != 1) {
        return false;
    }
    // GDK sends the ordinary presses of a double click too, so a drag has already begun here; the
    // release that follows ends it.
    if (event->type == GDK_2BUTTON_PRESS) {
        // A double click toggles between fitted and 2.5x about the pointer.
        if (zoom_.scale() > PreviewZoom::kMinScale) {
            zoom_.reset();
            queue_draw();
        } else {
            zoomBy(2.5, event->x, event->y);
        }
        return true;
    }
    dragBegin(event->x, event->y, event->time);
    return true;
}

bool ImagePreviewCard::on_motion_notify_event(GdkEventMotion* event) {
    dragUpdate(event->x, event->y, event->time);
    return true;
}

bool ImagePreviewCard::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        dragEnd();
    }
    return true;
}

PixbufPtr decodePreviewPicture(const std::vector<std::uint8_t>& bytes) {
    return decodeImageScaled(bytes, kPreviewDecodeSide, kPreviewDecodeSide);
}

// Builds and shows the dialog without waiting for it: the button and the pull-down just emit
// RESPONSE_CLOSE, and the caller receives the dialog. An empty picture is accepted, and the card
// then draws its crossed frame.
Gtk::Dialog* showImagePreview(Gtk::Widget& parent, const std::string& title, PixbufPtr picture) {
    auto* dialog = fullWindowDialog(parent, title);
    dialog->set_decorated(false);
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    auto* card = Gtk::manage(new ImagePreviewCard(
        std::move(picture), [dialog] { dialog->response(Gtk::RESPONSE_CLOSE); }));
    card->set_name("image-preview-card");
    overlay->add(*card);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_tooltip_text("Close preview");
    close->get_style_context()->add_class("kv-preview-close");
    close->set_halign(Gtk::ALIGN_END);
    close->set_valign(Gtk::ALIGN_START);
    close->set_margin_top(8);
    close->set_margin_end(8);
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
    overlay->add_overlay(*close);
    dialog->get_content_area()->pack_start(*overlay, true, true);
    dialog->show_all();
    // Done after show_all, so that the zoom keys work at once and do not land on the close button.
    card->grab_focus();
    return dialog;
}

// Puts the picture under a bar with its file name. An empty picture gives a page with a
// missing-image icon and no card, so zooming and pulling down are absent and the bar's close
// button remains.
Gtk::Dialog* showImageAssetPreview(Gtk::Widget& parent, const std::string& fileName,
                                   PixbufPtr picture, std::function<void()> open) {
    auto* dialog = fullWindowDialog(parent, fileName);
    dialog->set_decorated(false);
    const bool shown = static_cast<bool>(picture);
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->set_name("image-asset-preview");
    // White on black in every theme, as the page under the bar; put on the screen once.
    static const bool styled = [] {
        // The selectors repeat the widget names set in this function; changing a name in one place
        // alone loses the colours.
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            "#image-asset-preview, #image-asset-preview-bar { background-color: #000000; }"
            "#image-asset-preview-bar label, #image-asset-preview-bar button, "
            "#image-asset-preview-bar image, #image-asset-preview image { color: #ffffff; }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return true;
    }();
    (void)styled;
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    bar->set_name("image-asset-preview-bar");
    bar->set_border_width(12);
    auto* name = Gtk::manage(new Gtk::Label(fileName));
    name->set_xalign(0);
    name->set_line_wrap(true);
    name->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The two-line limit takes effect only together with wrapping and ellipsizing, so the three
    // settings belong together.
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    bar->pack_start(*name, true, true);
    // Offered only when there is both a picture and something to call.
    if (shown && open) {
        auto* button = Gtk::manage(new Gtk::Button("Open"));
        button->set_image_from_icon_name("document-open-symbolic", Gtk::ICON_SIZE_BUTTON);
        button->set_always_show_image(true);
        button->set_relief(Gtk::RELIEF_NONE);
        button->signal_clicked().connect(std::move(open));
        bar->pack_start(*button, false, false);
    }
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_tooltip_text("Close preview");
    close->set_relief(Gtk::RELIEF_NONE);
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
    bar->pack_start(*close, false, false);
    page->pack_start(*bar, false, false);
    if (shown) {
        auto* card = Gtk::manage(new ImagePreviewCard(
            std::move(picture), [dialog] { dialog->response(Gtk::RESPONSE_CLOSE); }));
        card->set_name("image-preview-card");
        page->pack_start(*card, true, true);
        dialog->get_content_area()->pack_start(*page, true, true);
        dialog->show_all();
        card->grab_focus();
        return dialog;
    }
    auto* broken = Gtk::manage(new Gtk::Image());
    broken->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
    // A pixel size takes precedence over the icon size named above.
    broken->set_pixel_size(56);
    broken->set_halign(Gtk::ALIGN_CENTER);
    broken->set_valign(Gtk::ALIGN_CENTER);
    page->pack_start(*broken, true, true);
    dialog->get_content_area()->pack_start(*page, true, true);
    dialog->show_all();
    return dialog;
}

}  // namespace kestrova::media
