#include "features/thought_editor/media/ui/media_selection.h"

#include <gtkmm/textview.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "design/theme/theme_css.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::media {

MediaNodeSelection::MediaNodeSelection(MediaEmbeds& embeds, Gtk::Widget& owner,
                                       std::function<void()> onChange)
    : embeds_(embeds), owner_(owner), onChange_(std::move(onChange)) {
    selectionConnection_ = embeds_.signalSelectionChanged().connect([this] { onChange_(); });
    // The card is placed in the editor only after it was made.
    ownerConnections_.push_back(
        owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { followEditor(); }));
    followEditor();
}

MediaNodeSelection::~MediaNodeSelection() {
    longPress_.disconnect();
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
    onChange_();
}

void MediaNodeSelection::enableLongPressDrag() {
    owner_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    ownerConnections_.push_back(owner_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            longPress_.disconnect();
            if (event->type != GDK_BUTTON_PRESS || event->button != 1) {
                return false;
            }
            pressX_ = event->x_root;
            pressY_ = event->y_root;
            longPress_ = Glib::signal_timeout().connect(
                [this] {
                    select();
                    auto& start = embeds_.context().startBlockDrag;
                    if (start) {
                        start(nodeId_, pressX_, pressY_);
                    }
                    return false;
                },
                kLongPressMs);
            return false;
        },
        false));
    // Moving first is no long press; the release ends it (and, once a drag runs, the editor
    // hears the pointer through this widget's window).
    ownerConnections_.push_back(owner_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            if (std::abs(event->x_root - pressX_) > 8 || std::abs(event->y_root - pressY_) > 8) {
                longPress_.disconnect();
            }
            return false;
        },
        false));
    ownerConnections_.push_back(owner_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
            longPress_.disconnect();
            return false;
        },
        false));
}

bool MediaNodeSelection::selected() const {
    return embeds_.isNodeSelected(nodeId_);
}

bool MediaNodeSelection::active() const {
    const Gtk::Widget* editor = editorWidget();
    return selected() && editor != nullptr && editor->has_focus();
}

void MediaNodeSelection::select() {
    if (Gtk::Widget* editor = editorWidget()) {
        editor->grab_focus();
    }
    embeds_.selectNode(nodeId_);
}

void drawCardBorder(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& card,
                    design::Argb colour) {
    constexpr double kWidth = 1.2;
    constexpr double kRadius = 12;
    const double w = card.get_allocated_width() - kWidth;
    const double h = card.get_allocated_height() - kWidth;
    if (w <= 2 * kRadius || h <= 2 * kRadius) {
        return;
    }
    const double x = kWidth / 2;
    const double y = kWidth / 2;
    cr->save();
    cr->begin_new_sub_path();
    cr->arc(x + w - kRadius, y + kRadius, kRadius, -M_PI / 2, 0);
    cr->arc(x + w - kRadius, y + h - kRadius, kRadius, 0, M_PI / 2);
    cr->arc(x + kRadius, y + h - kRadius, kRadius, M_PI / 2, M_PI);
    cr->arc(x + kRadius, y + kRadius, kRadius, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, ((colour >> 24) & 0xFF) / 255.0);
    cr->set_line_width(kWidth);
    cr->stroke();
    cr->restore();
}

void styleDeleteButton(Gtk::Button& button, const std::string& tooltip) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_no_show_all(true);  // only while the block is selected and the editor focused
    auto css = Gtk::CssProvider::create();
    css->load_from_data("button { color: " +
                        design::cssColor(design::ThemeRuntime::instance().drawn().scheme.error) +
                        "; }");
    button.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace kestrova::media
