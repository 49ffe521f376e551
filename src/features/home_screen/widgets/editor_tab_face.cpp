// The face of one tab in a pane's strip: the note's glyph, its title with the sensitive dot, and
// the close button; and the face the pointer carries while the tab is dragged.
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "design/chrome/pointer_modality.h"
#include "design/widgets/marks.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/widgets/editor_tab_strip.h"
#include "features/home_screen/widgets/editor_workspace_view.h"
#include "features/home_screen/widgets/thought_glyph_icon.h"

namespace kestrova::home {

namespace {

constexpr double kGlyphSize = 15;
constexpr double kFaceShadow = 6;
constexpr double kDraggedPlaceOpacity = 0.35;
constexpr int kPaddingStart = 10;
constexpr int kPaddingEnd = 4;
constexpr int kTouchPaddingEnd = 2;
// Closes the row where there is no close button.
constexpr int kEndGap = 6;
constexpr int kTouchEndGap = 8;

// A finger (or the pointer it drives): it has no hover, so it shows no tooltip.
bool fromFinger(const GdkEvent* event) {
    if (gdk_event_get_pointer_emulated(const_cast<GdkEvent*>(event)))
        return true;
    GdkDevice* device = gdk_event_get_source_device(event);
    return device != nullptr && gdk_device_get_source(device) == GDK_SOURCE_TOUCHSCREEN;
}

bool buttonHeld(guint state) {
    return (state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

void runLater(const std::function<void(std::int64_t)>& callback, std::int64_t tabId) {
    // After the click: the callback rebuilds the strip that owns the button.
    Glib::signal_idle().connect_once([callback, tabId] {
        if (callback)
            callback(tabId);
    });
}

}  // namespace

std::unique_ptr<Gtk::Widget> EditorTabStrip::makeTab(const EditorTab& tab, bool active) {
    const std::int64_t tabId = tab.id;
    auto owned = std::make_unique<Gtk::EventBox>();
    Gtk::EventBox* hover = owned.get();
    hover->set_name("editor-tab");
    hover->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    auto style = hover->get_style_context();
    style->add_class("editor-tab");
    if (active)
        style->add_class(focused_ && severalPanes_ ? "active-tab-focused" : "active-tab");

    Gtk::Button* select = makeTabSelect(tab, active);
    selectFromTabPadding(*hover, tabId);
    makeTabDraggable(*select, *hover, tabId);
    Gtk::Button* close = makeTabClose(tabId, active);
    packTab(*hover, *select, *close, active);
    return owned;
}

// The tab's button: the note's glyph, its title and the sensitive dot; the title shows as a
// tooltip once the mouse rests on it.
Gtk::Button* EditorTabStrip::makeTabSelect(const EditorTab& tab, bool active) {
    const std::int64_t tabId = tab.id;
    const FaceLabel shown = faceLabelOf(tab.thoughtId);
    const std::string& title = shown.title;
    // The tooltip reads the title when it shows: a new label may have come since.
    auto titleText = std::make_shared<std::string>(title);

    auto* select = Gtk::make_managed<Gtk::Button>();
    select->set_name("editor-tab-select");
    select->set_relief(Gtk::RELIEF_NONE);
    connectTabTitleTooltip(*select, tabId, titleText);
    // Read out as a button named by the note, selected while it is the active tab.
    select->get_accessible()->set_name(title);
    if (active) {
        select->get_accessible()->set_description("Selected");
    }
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* glyph = Gtk::make_managed<ThoughtGlyphIcon>(kGlyphSize);
    glyph->set_name("editor-tab-glyph");
    if (shown.label)
        glyph->setTraits(shown.label->traits);
    if (callbacks_.festiveEvent)
        glyph->setFestiveEvent(callbacks_.festiveEvent());
    glyph->set_opacity(active ? 1.0 : 0.75);
    glyph->set_margin_end(8);
    face->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(title);
    text->set_name("editor-tab-title");
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_xalign(0);
    text->get_style_context()->add_class(active ? "tab-title-emphasised" : "tab-title");
    face->pack_start(*text, Gtk::PACK_SHRINK);
    if (shown.sensitive) {
        auto* dot = Gtk::make_managed<design::SensitiveDot>(
            std::nullopt, 16.0, std::string(design::kSensitiveDotLabel));
        dot->set_name("editor-tab-sensitive-dot");
        dot->set_margin_start(static_cast<int>(design::kSensitiveDotInset));
        dot->set_valign(Gtk::ALIGN_CENTER);
        face->pack_start(*dot, Gtk::PACK_SHRINK);
    }
    select->add(*face);
    faces_.push_back({tab.thoughtId, select, text, glyph, shown.sensitive, titleText});
    select->signal_clicked().connect([this, tabId] {
        if (callbacks_.select)
            callbacks_.select(tabId);
    });
    return select;
}

// The title shows as a tooltip once the mouse rests on the tab (see armTabTooltip); a press or a
// drag drops it.
void EditorTabStrip::connectTabTitleTooltip(Gtk::Button& select, std::int64_t tabId,
                                            std::shared_ptr<std::string> titleText) {
    Gtk::Button* button = &select;
    select.signal_enter_notify_event().connect(
        [this, button, tabId, titleText](GdkEventCrossing* event) {
            if (!fromFinger(reinterpret_cast<const GdkEvent*>(event)) && !buttonHeld(event->state))
                armTabTooltip(*button, tabId, *titleText);
            return false;
        },
        false);
    select.signal_leave_notify_event().connect(
        [this, button, tabId](GdkEventCrossing* event) {
            if (event->detail != GDK_NOTIFY_INFERIOR) {
                if (tooltipTab_ == button)
                    disarmTabTooltip();
                if (quietTab_ == tabId)
                    quietTab_.reset();
            }
            return false;
        },
        false);
    select.signal_touch_event().connect(
        [this](GdkEventTouch*) {
            disarmTabTooltip();
            return false;
        },
        false);
}

// The tab's padding around the title and the close button is the tab too: a click there selects
// it as one on the title does (it did nothing).
void EditorTabStrip::selectFromTabPadding(Gtk::EventBox& tab, std::int64_t tabId) {
    Gtk::EventBox* hover = &tab;
    hover->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    auto paddingPressed = std::make_shared<bool>(false);
    hover->signal_button_press_event().connect([hover, paddingPressed](GdkEventButton* event) {
        *paddingPressed = event->button == 1 && event->type == GDK_BUTTON_PRESS &&
                          event->window == hover->get_window()->gobj();
        return *paddingPressed;
    });
    hover->signal_button_release_event().connect(
        [this, tabId, hover, paddingPressed](GdkEventButton* event) {
            if (event->button != 1 || !std::exchange(*paddingPressed, false))
                return false;
            if (event->x >= 0 && event->y >= 0 && event->x < hover->get_allocated_width() &&
                event->y < hover->get_allocated_height() && callbacks_.select)
                callbacks_.select(tabId);
            return true;
        });
}

// A press notes where the tab was grabbed (a middle click closes it); the mouse drags it, a
// finger or pen lifts it by a long press, and the pointer carries its face.
void EditorTabStrip::makeTabDraggable(Gtk::Button& button, Gtk::EventBox& tab, std::int64_t tabId) {
    Gtk::Button* select = &button;
    Gtk::EventBox* hover = &tab;
    select->signal_button_press_event().connect(
        [this, tabId, select, hover](GdkEventButton* event) {
            // Where the tab was grabbed: the dragged face keeps that point under the pointer.
            int x = 0;
            int y = 0;
            select->translate_coordinates(*hover, static_cast<int>(event->x),
                                          static_cast<int>(event->y), x, y);
            grabX_ = x;
            grabY_ = y;
            disarmTabTooltip();
            quietTab_ = tabId;
            if (event->button != 2)
                return false;
            // A middle click closes without selecting.
            runLater(callbacks_.close, tabId);
            return true;
        },
        false);
    const std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry(kEditorTabTarget, Gtk::TARGET_SAME_APP)};
    // Fingers and pens lift the tab by a long press; set up first, so a pen's movement never
    // reaches the mouse's drag below.
    longPresses_.push_back(std::make_unique<TabLongPressDrag>(
        *select, Gtk::TargetList::create(targets), [this, select, hover](double x, double y) {
            int hx = 0;
            int hy = 0;
            select->translate_coordinates(*hover, static_cast<int>(x), static_cast<int>(y), hx, hy);
            grabX_ = hx;
            grabY_ = hy;
        }));
    select->drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    const std::int64_t paneId = paneId_;
    select->signal_drag_begin().connect(
        [this, paneId, tabId, hover](const Glib::RefPtr<Gdk::DragContext>& context) {
            disarmTabTooltip();
            if (drag_) {
                drag_->paneAndTab = std::make_pair(paneId, tabId);
                if (drag_->changed)
                    drag_->changed();
            }
            if (auto face = dragFace(tabId, grabX_, grabY_))
                gtk_drag_set_icon_surface(context->gobj(), face->cobj());
            // The tab's place stays, faint, while the pointer carries its face.
            hover->set_opacity(kDraggedPlaceOpacity);
        });
    select->signal_drag_end().connect(
        [this, drag = drag_, hover](const Glib::RefPtr<Gdk::DragContext>&) {
            if (drag) {
                drag->paneAndTab.reset();
                if (drag->changed)
                    drag->changed();
            }
            hover->set_opacity(1.0);
            // The press is over: the pointer may come back to the tab for its title.
            quietTab_.reset();
        });
    select->signal_drag_data_get().connect([paneId, tabId](const Glib::RefPtr<Gdk::DragContext>&,
                                                           Gtk::SelectionData& data, guint, guint) {
        data.set(kEditorTabTarget, std::to_string(paneId) + "," + std::to_string(tabId));
    });
}

Gtk::Button* EditorTabStrip::makeTabClose(std::int64_t tabId, bool active) {
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_name("editor-tab-close");
    close->get_accessible()->set_name("Close tab");
    // GTK's own tooltip (after its 500 ms); it names the shortcut only where Ctrl+W closes
    // this tab. A held press drops it until the pointer comes back, so a long press (or a
    // press that wavers) never shows it; fingers get none from GTK.
    const std::string closeTip =
        active && focused_ ? "Close tab (" + shortcutLabel({"w", true}) + ")" : "Close tab";
    close->set_tooltip_text(closeTip);
    close->signal_button_press_event().connect(
        [close](GdkEventButton*) {
            gtk_widget_set_tooltip_text(GTK_WIDGET(close->gobj()), nullptr);
            return false;
        },
        false);
    close->signal_enter_notify_event().connect(
        [close, closeTip](GdkEventCrossing* event) {
            if (!buttonHeld(event->state))
                close->set_tooltip_text(closeTip);
            return false;
        },
        false);
    close->signal_clicked().connect([this, tabId] { runLater(callbacks_.close, tabId); });
    return close;
}

// The button and the close button in a row with their padding, at the size the other tabs show.
void EditorTabStrip::packTab(Gtk::EventBox& tab, Gtk::Button& select, Gtk::Button& closeButton,
                             bool active) {
    Gtk::EventBox* hover = &tab;
    Gtk::Button* close = &closeButton;
    const bool touch = design::PointerModality::instance().isTouch();
    auto* gap = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    gap->set_size_request(touch ? kTouchEndGap : kEndGap, -1);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->set_margin_start(kPaddingStart);
    box->set_margin_end(touch ? kTouchPaddingEnd : kPaddingEnd);
    box->pack_start(select, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*close, Gtk::PACK_SHRINK);
    box->pack_start(*gap, Gtk::PACK_SHRINK);
    hover->add(*box);
    // At the size the other tabs show now (they may be on their way to a new one).
    hover->set_size_request(static_cast<int>(shownWidth_),
                            static_cast<int>(std::lround(shownHeight_)));
    close->set_size_request(touch ? 36 : 22, touch ? 36 : 22);
    hover->show_all();
    // The close button stands on the active tab, and on another while the mouse is over it (a
    // finger has no hover: there only the active tab has one); a gap stands in for it.
    close->set_visible(active);
    gap->set_visible(!active);
    if (!active && !touch) {
        hover->signal_enter_notify_event().connect([close, gap](GdkEventCrossing*) {
            close->show();
            gap->hide();
            return false;
        });
        hover->signal_leave_notify_event().connect([close, gap](GdkEventCrossing* e) {
            if (e->detail != GDK_NOTIFY_INFERIOR) {
                close->hide();
                gap->show();
            }
            return false;
        });
    }
}

Cairo::RefPtr<Cairo::ImageSurface> EditorTabStrip::dragFace(std::int64_t tabId, double grabX,
                                                            double grabY) const {
    Gtk::Widget* tab = tabWidget(tabId);
    if (tab == nullptr || tab->get_allocated_width() <= 1)
        return {};
    const int w = tab->get_allocated_width();
    const int h = tab->get_allocated_height();
    const int pad = static_cast<int>(kFaceShadow);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w + 2 * pad, h + 2 * pad);
    auto cr = Cairo::Context::create(surface);
    Gdk::RGBA background;
    if (!tab->get_style_context()->lookup_color("theme_base_color", background))
        background.set_rgba(1, 1, 1, 1);
    const auto rounded = [&](double x, double y, double rw, double rh, double r) {
        cr->begin_new_sub_path();
        cr->arc(x + rw - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + rw - r, y + rh - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + rh - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
    };
    // A soft shadow under the lifted face, then the face itself.
    for (int i = pad; i > 0; --i) {
        rounded(pad - i, pad - i + 2, w + 2 * i, h + 2 * i, 8 + i);
        cr->set_source_rgba(0, 0, 0, 0.025);
        cr->fill();
    }
    rounded(pad, pad, w, h, 8);
    cr->set_source_rgba(background.get_red(), background.get_green(), background.get_blue(), 1);
    cr->fill();
    cr->save();
    cr->translate(pad, pad);
    gtk_widget_draw(const_cast<GtkWidget*>(tab->gobj()), cr->cobj());
    cr->restore();
    surface->flush();
    cairo_surface_set_device_offset(surface->cobj(), -(grabX + pad), -(grabY + pad));
    return surface;
}

}  // namespace kestrova::home
