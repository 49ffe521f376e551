/*
 * Ties one media card to the text view it sits in and paints the card's outline and drag picture.
 * A selection or focus change reaches the card as a call to its change callback, which carries no
 * data; the card then asks this object for the current state. The focus handlers move along when
 * the card lands in another text view. A held primary press selects the block and then hands over
 * to a drag, while a second set of signals tells the card that it is being carried and asks it for
 * its picture. The drawing functions below keep no state of their own.
 */
#include "features/thought_editor/media/ui/media_selection.h"

#include <gtkmm/textview.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "design/theme/theme_css.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::media {

MediaNodeSelection::MediaNodeSelection(MediaEmbeds& embeds, Gtk::Widget& owner,
                                       std::function<void()> onChange)
    : embeds_(embeds), owner_(owner), onChange_(std::move(onChange)) {
    selectionConnection_ = embeds_.signalSelectionChanged().connect([this] { onChange_(); });
    // The card is placed in the editor only after it was made.
    ownerConnections_.push_back(
        owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { followEditor(); }));
    // For an owner already inside a text view this runs `onChange_` before the constructor
    // returns, with `nodeId_` still empty. For one not placed yet, the lookup and `followed_` are
    // both null and nothing is called.
    followEditor();
}

// The connected lambdas and the timer callback hold a bare `this`, which sigc++ cannot track, so
// each one is cut here before the members go.
MediaNodeSelection::~MediaNodeSelection() {
    longPress_.cancel();
    for (auto& connection : dragConnections_) {
        connection.disconnect();
    }
    selectionConnection_.disconnect();
    for (auto& connection : ownerConnections_) {
        connection.disconnect();
    }
    for (auto& connection : connections_) {
        connection.disconnect();
    }
}

Gtk::Widget* MediaNodeSelection::editorWidget() const {
    return const_cast<Gtk::Widget&>(owner_).get_ancestor(GTK_TYPE_TEXT_VIEW);
}

void MediaNodeSelection::followEditor() {
    Gtk::Widget* editor = editorWidget();
    // The hierarchy signal also fires when some container further up is moved; with the same text
    // view the focus handlers stay as they are.
    if (editor == followed_) {
        return;
    }
    // Drop the focus connections of a former editor.
    for (auto& connection : connections_) {
        connection.disconnect();
    }
    connections_.clear();
    followed_ = editor;
    if (editor != nullptr) {
        auto changed = [this](GdkEventFocus*) {
            onChange_();
            return false;
        };
        connections_.push_back(editor->signal_focus_in_event().connect(changed, true));
        connections_.push_back(editor->signal_focus_out_event().connect(changed, true));
    }
    // Runs for a lost editor too: `active()` is false from then on, and the card has to hear of
    // it.
    onChange_();
}

// Meant to be called once per object, since each call connects three more handlers to the owner.
void MediaNodeSelection::enableLongPressDrag(std::function<void(GdkEvent& press)> lift) {
    lift_ = std::move(lift);
    owner_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    ownerConnections_.push_back(owner_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            cancelLongPress();
            // A double click reports a second press and then a GDK_2BUTTON_PRESS; the cancel above
            // has by then dropped the timer of that second press, so a double click does not turn
            // into a long press.
            if (event->type != GDK_BUTTON_PRESS || event->button != 1) {
                return false;
            }
            pressX_ = event->x_root;
            pressY_ = event->y_root;
            // A drag the toolkit runs starts from the press itself (its device and time).
            press_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
            longPress_.start(
                embeds_.context().timers->oneShot(std::chrono::milliseconds(kLongPressMs), [this] {
                    longPress_.clear();
                    // Taken out of the member first, so a `cancelLongPress()` reached through
                    // `select()` cannot free the event that `lift_` is about to use.
                    auto press = std::move(press_);
                    select();
                    if (lift_) {
                        // Selecting can change the layout, so the owner is checked again. With a
                        // `lift_` set, an unmapped owner means no drag at all; the editor's block
                        // drag is not tried instead.
                        if (press && owner_.get_mapped()) {
                            lift_(*press);
                        }
                        return;
                    }
                    auto& start = embeds_.context().startBlockDrag;
                    if (start) {
                        start(nodeId_, pressX_, pressY_);
                    }
                }));
            // These handlers run ahead of the default ones and only watch; false lets the event
            // travel on.
            return false;
        },
        false));
    // Moving first is no long press; the release ends it (and, once a drag runs, the editor
    // hears the pointer through this widget's window).
    ownerConnections_.push_back(owner_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            // Each axis is measured alone: a move of 8 by 8 pixels keeps the press alive, 9 on
            // either axis ends it.
            if (std::abs(event->x_root - pressX_) > kLongPressSlop ||
                std::abs(event->y_root - pressY_) > kLongPressSlop) {
                cancelLongPress();
            }
            return false;
        },
        false));
    ownerConnections_.push_back(owner_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
            cancelLongPress();
            return false;
        },
        false));
}

void MediaNodeSelection::cancelLongPress() {
    longPress_.cancel();
    press_.reset();
}

bool MediaNodeSelection::selected() const {
    return embeds_.isNodeSelected(nodeId_);
}

bool MediaNodeSelection::active() const {
    const Gtk::Widget* editor = editorWidget();
    return selected() && editor != nullptr && editor->has_focus();
}

// The focus goes first, so a change handler run from `selectNode` can already find `active()`
// true.
void MediaNodeSelection::select() {
    if (Gtk::Widget* editor = editorWidget()) {
        editor->grab_focus();
    }
    embeds_.selectNode(nodeId_);
}

void MediaNodeSelection::followBlockDrag(
    std::function<void()> onDragged, std::function<Cairo::RefPtr<Cairo::ImageSurface>()> image) {
    dragConnections_.push_back(
        embeds_.signalDraggedBlockChanged().connect([this, onDragged = std::move(onDragged)] {
            // With no dragged block the optional is empty and compares unequal to any id. The
            // callback runs only when the answer flips, so a drag of another block stays silent
            // here.
            const bool dragged = embeds_.draggedBlock() == nodeId_;
            if (dragged != dragged_) {
                dragged_ = dragged;
                onDragged();
            }
        }));
    dragConnections_.push_back(embeds_.signalBlockDragImageWanted().connect(
        [this, image = std::move(image)](const std::string& nodeId,
                                         Cairo::RefPtr<Cairo::ImageSurface>& out) {
            // The first card that supplies a picture wins; a null result leaves `out` open for
            // another card.
            if (nodeId == nodeId_ && !out) {
                out = image();
            }
        }));
}

void drawCardBorder(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& card,
                    design::Argb colour) {
    drawCardBorder(cr, card.get_allocated_width(), card.get_allocated_height(), colour);
}

namespace {

constexpr double kCardBorderWidth = 1.2;
constexpr double kCardRadius = 12;

// The card's rounded outline, `inset` inside its edges; false when it is too small for one.
bool cardPath(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double inset) {
    const double w = width - 2 * inset;
    const double h = height - 2 * inset;
    // Both sides must exceed two corner radii, 24. With the border's inset of 0.6, a card 25 wide
    // leaves 23.8 and gets no outline.
    if (w <= 2 * kCardRadius || h <= 2 * kCardRadius) {
        return false;
    }
    design::cairo::roundedRect(cr, inset, inset, w, h, kCardRadius);
    return true;
}

}  // namespace

void drawCardBorder(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    design::Argb colour) {
    cr->save();
    // A stroke is centred on its path, so an inset of half its width makes it cover 0 to 1.2 from
    // the edge instead of being cut in half there.
    if (!cardPath(cr, width, height, kCardBorderWidth / 2)) {
        cr->restore();
        return;
    }
    design::cairo::setColor(cr, colour);
    cr->set_line_width(kCardBorderWidth);
    cr->stroke();
    cr->restore();
}

Cairo::RefPtr<Cairo::ImageSurface> drawCardDragImage(Gtk::Widget& card, Gtk::Widget& content,
                                                     int height, design::Argb border) {
    if (!card.get_realized() || !card.get_visible() || !content.get_visible()) {
        return {};
    }
    // A part shown or hidden just now waits for the next layout, and a widget waiting for its
    // place cannot be drawn: the card is placed again where it is.
    const Gtk::Allocation place = card.get_allocation();
    int minimum = 0;
    int natural = 0;
    // GTK expects a widget to be measured before it is allocated, so the sizes are asked for
    // although the old place is reused.
    card.get_preferred_width(minimum, natural);
    card.get_preferred_height_for_width(place.get_width(), minimum, natural);
    card.size_allocate(place);
    const int cardWidth = place.get_width();
    height = std::min(height, place.get_height());
    if (cardWidth <= 1 || height <= 1) {
        return {};
    }
    // A card 640 wide with `height` 200 gives factor 0.5 and an image 320 by 100; at scale factor
    // 2 the surface holds 640 by 200 pixels, and the device scale keeps the drawing below in 320
    // by 100 units.
    const double factor = static_cast<double>(kCardDragImageWidth) / cardWidth;
    const int imageHeight = std::max(1, static_cast<int>(std::lround(height * factor)));
    const int scale = std::max(1, card.get_scale_factor());
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kCardDragImageWidth * scale,
                                             imageHeight * scale);
    cairo_surface_set_device_scale(image->cobj(), scale, scale);
    auto cr = Cairo::Context::create(image);
    // Everything is drawn opaque into a group and faded once at the end; fading each layer
    // separately would let the background show through the content.
    cr->push_group();
    // The background and the outline at the image's own size keep the card's corners and the
    // outline's width; only the content is scaled down. Under a card without a background of
    // its own lies the base colour the floating text preview wears too.
    GdkRGBA base{1, 1, 1, 1};
    // White stands when the theme does not define this colour.
    gtk_style_context_lookup_color(card.get_style_context()->gobj(), "theme_base_color", &base);
    if (cardPath(cr, kCardDragImageWidth, imageHeight, 0)) {
        cr->set_source_rgba(base.red, base.green, base.blue, base.alpha);
        cr->fill();
    }
    gtk_render_background(card.get_style_context()->gobj(), cr->cobj(), 0, 0, kCardDragImageWidth,
                          imageHeight);
    cr->save();
    cr->scale(factor, factor);
    // After the scaling these are card units, so the clip keeps the top `height` pixels of the
    // card and drops content beyond them.
    cr->rectangle(0, 0, cardWidth, height);
    cr->clip();
    int x = 0;
    int y = 0;
    content.translate_coordinates(card, 0, 0, x, y);
    cr->translate(x, y);
    gtk_widget_draw(content.gobj(), cr->cobj());
    cr->restore();
    // Drawn after the restore, in image units, or the outline would shrink with the content.
    drawCardBorder(cr, kCardDragImageWidth, imageHeight, border);
    cr->pop_group_to_source();
    cr->paint_with_alpha(kCardDragImageOpacity);
    return image;
}

void styleDeleteButton(Gtk::Button& button, const std::string& tooltip) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_no_show_all(true);  // only while the block is selected and the editor focused
    auto css = Gtk::CssProvider::create();
    // The colour is read once, so a later theme change does not by itself reach a button styled
    // here.
    css->load_from_data("button { color: " +
                        design::cssColor(design::ThemeRuntime::instance().drawn().scheme.error) +
                        "; }");
    button.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace kestrova::media
