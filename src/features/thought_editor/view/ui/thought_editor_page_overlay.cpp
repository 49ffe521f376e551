// The text's scroller, what floats over the text (the dragged block's preview, a held link's
// address, the saving badge) and the body's surface under them.
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/drawing_layer.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

void ThoughtEditorPage::buildScroller() {
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_vexpand(true);
    // The text view asks a new size whenever its widest line grows (a key at the end of it):
    // the scroller's own size never depends on its content, so the relayout stays inside it
    // instead of running from the window down through every pane.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(scroller_.gobj()), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    reading_ = design::makeCentredScrollColumn(readingColumnFor(options_.embedded).maxWidth);
    scroller_.add(*reading_);
    scroller_.get_vadjustment()->signal_value_changed().connect([this] { onScrolled(); });
    // The wheel or the touchpad while a place is being restored: the user's scroll wins.
    scroller_.signal_scroll_event().connect(
        [this](GdkEventScroll*) {
            restoreInterrupted_ = restoring_.has_value();
            return false;
        },
        false);
    scroller_.get_vadjustment()->signal_changed().connect([this] { keepScrollInRange(); });
}

void ThoughtEditorPage::buildOverlay() {
    overlay_.add(scroller_);
    buildDragPreview();
    buildLinkTooltip();
    buildSavingBadge();
    surface_.add(overlay_);
    pack_start(surface_, true, true);
    applySurface();
    surfaceTheme_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { applySurface(); });
}

void ThoughtEditorPage::buildDragPreview() {
    dragCard_.get_style_context()->add_class("kv-drag-preview");
    auto dragCss = Gtk::CssProvider::create();
    dragCss->load_from_data(
        ".kv-drag-preview { background-color: @theme_base_color; border-radius: 10px;"
        " border: 1px solid alpha(@borders, 0.45); padding: 9px 12px; font-size: 12px;"
        " box-shadow: 0 5px 16px alpha(black, 0.12); }");
    dragCard_.get_style_context()->add_provider(dragCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    dragCard_.set_halign(Gtk::ALIGN_START);
    dragCard_.set_valign(Gtk::ALIGN_START);
    dragCard_.set_xalign(0);
    dragCard_.set_lines(3);
    dragCard_.set_line_wrap(true);
    dragCard_.set_ellipsize(Pango::ELLIPSIZE_END);
    dragCard_.set_size_request(200, -1);
    dragCard_.set_max_width_chars(1);  // the size request sets the width
    dragCard_.set_opacity(0.88);
    dragCard_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, dragCard_);
    dragImage_.set_halign(Gtk::ALIGN_START);
    dragImage_.set_valign(Gtk::ALIGN_START);
    dragImage_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, dragImage_);
}

void ThoughtEditorPage::buildLinkTooltip() {
    linkTooltip_.set_name("editor-link-tooltip");
    linkTooltip_.get_style_context()->add_class("kv-link-tooltip");
    auto tooltipCss = Gtk::CssProvider::create();
    tooltipCss->load_from_data(
        ".kv-link-tooltip { background-color: alpha(@theme_base_color, 0.96); border-radius: 8px;"
        " padding: 7px 10px; box-shadow: 0 3px 10px alpha(black, 0.18); }");
    linkTooltip_.get_style_context()->add_provider(tooltipCss,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    linkTooltip_.set_halign(Gtk::ALIGN_START);
    linkTooltip_.set_valign(Gtk::ALIGN_START);
    linkTooltip_.set_xalign(0);
    linkTooltip_.set_lines(2);
    linkTooltip_.set_line_wrap(true);
    linkTooltip_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    linkTooltip_.set_ellipsize(Pango::ELLIPSIZE_END);
    linkTooltip_.set_max_width_chars(1);  // the size request sets the width
    linkTooltip_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, linkTooltip_);
}

void ThoughtEditorPage::buildSavingBadge() {
    savingIcon_.set_from_icon_name("document-save-symbolic", Gtk::ICON_SIZE_BUTTON);
    savingIcon_.get_accessible()->set_name("Saving");
    savingIcon_.set_tooltip_text("Saving");
    savingPill_.pack_start(savingIcon_, false, false);
    if (options_.embedded) {
        savingText_.set_markup("<b>Saving</b>");
        savingPill_.pack_start(savingText_, false, false);
    }
    saving_.pack_start(savingPill_, false, false);
    saving_.get_style_context()->add_class("kv-saving-badge");
    // The badge floats at the right just below the header and lets the pointer through: showing
    // and hiding it after every key repaints its own few pixels, never the header's row.
    auto savingCss = Gtk::CssProvider::create();
    savingCss->load_from_data(
        ".kv-saving-badge { background-color: alpha(@theme_base_color, 0.96); border-radius: 12px;"
        " padding: 4px 9px; border: 1px solid alpha(@theme_selected_bg_color, 0.25);"
        " }");
    saving_.get_style_context()->add_provider(savingCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    saving_.set_halign(Gtk::ALIGN_END);
    saving_.set_valign(Gtk::ALIGN_START);
    saving_.set_margin_end(12);
    saving_.set_margin_top(6);
    design::addDrawingLayer(overlay_, saving_);
}

void ThoughtEditorPage::applySurface() {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    design::Argb colour = theme.markdown.editorSurfaceColor.value_or(theme.scheme.surface);
    if (state_->isPreviewingRemoteChange() &&
        state_->remoteChangePreviewSide() == RemoteChangePreviewSide::cloud) {
        colour = design::alphaBlend(design::withOpacity(theme.scheme.secondary, 0.10), colour);
    }
    surface_.setFill(colour, 0);
    // A pane's editor stands alone in its pane; the full-window one holds its body in a card.
    surface_.setCard(options_.embedded ? std::nullopt
                                       : std::optional<EditorBodyCard>(editorBodyCardFor(colour)));
}

void ThoughtEditorPage::showDragPreview(const std::string* text,
                                        const Cairo::RefPtr<Cairo::ImageSurface>& image, double x,
                                        double y) {
    int ox = 0;
    int oy = 0;
    if (text == nullptr || !view_ ||
        !view_->translate_coordinates(overlay_, static_cast<int>(x), static_cast<int>(y), ox, oy)) {
        dragCard_.hide();
        dragImage_.hide();
        dragImage_.clear();
        return;
    }
    // Beside the pointer, kept inside the page.
    const int width = overlay_.get_allocated_width();
    const int height = overlay_.get_allocated_height();
    if (image) {
        // The image's pixels are drawn at the page's scale: its logical size is theirs divided.
        double sx = 1;
        double sy = 1;
        cairo_surface_get_device_scale(image->cobj(), &sx, &sy);
        const int w = static_cast<int>(std::lround(image->get_width() / sx));
        const int h = static_cast<int>(std::lround(image->get_height() / sy));
        // Set once per drag: the pointer's moves only place it.
        cairo_surface_t* shown = nullptr;
        g_object_get(dragImage_.gobj(), "surface", &shown, nullptr);
        if (shown != image->cobj()) {
            dragImage_.set(image);
        }
        if (shown != nullptr) {
            cairo_surface_destroy(shown);
        }
        dragImage_.set_margin_start(std::clamp(ox + 16, 8, std::max(8, width - w - 8)));
        dragImage_.set_margin_top(std::clamp(oy - h / 2, 8, std::max(8, height - h - 8)));
        dragCard_.hide();
        dragImage_.show();
        return;
    }
    dragImage_.hide();
    dragCard_.set_text(*text);
    dragCard_.set_margin_start(std::clamp(ox + 16, 8, std::max(8, width - 210)));
    dragCard_.set_margin_top(std::clamp(oy - 64, 8, std::max(8, height - 80)));
    dragCard_.show();
}

}  // namespace kestrova::thought_editor::view
