/*
 * Builds a modal form for a name and a colour and hands the answer to a callback. The chosen
 * colour and its custom flag are the one selection all swatches read when they draw, so changing
 * it means setting both and repainting them. The button and Enter share one guarded submit, which
 * locks the buttons and calls `onSubmit`. The dialog then waits for `finish`, which either closes
 * it or unlocks it for another try.
 */
#include "features/home_screen/widgets/folder_dialog.h"

#include <gtkmm/colorchooserdialog.h>
#include <gtkmm/drawingarea.h>

#include "core/text/whitespace.h"
#include "design/widgets/cairo_effects.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

constexpr int kSwatchSize = 40;

Gdk::RGBA toRgba(design::Argb c) {
    Gdk::RGBA rgba;
    rgba.set_rgba(design::redOf(c) / 255.0, design::greenOf(c) / 255.0, design::blueOf(c) / 255.0,
                  1.0);
    return rgba;
}

// Clamping keeps each channel within 0 to 255, so none can spill into its neighbour's bits, and
// alpha is forced to opaque. Red 1.0, green 0.5, blue 0 become 255, 128 and 0, which pack to
// 0xFFFF8000.
design::Argb fromRgba(const Gdk::RGBA& rgba) {
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return 0xFF000000u | (channel(rgba.get_red()) << 16) | (channel(rgba.get_green()) << 8) |
           channel(rgba.get_blue());
}

// One round colour button: filled, ringed when selected, with a check (or a palette mark for
// the custom one) dark or light by the colour's luminance.
class Swatch : public Gtk::DrawingArea {
  public:
    // Colour and selection come in as functions called on every draw, so a swatch keeps no copy
    // that could go stale; a repaint is enough to show a change.
    Swatch(std::function<design::Argb()> color, std::function<bool()> selected, bool custom,
           std::function<void()> pressed)
        : color_(std::move(color)), selected_(std::move(selected)), custom_(custom) {
        set_size_request(kSwatchSize + 6, kSwatchSize + 6);
        add_events(Gdk::BUTTON_RELEASE_MASK);
        signal_button_release_event().connect([pressed = std::move(pressed)](GdkEventButton* e) {
            if (e->button == 1) {
                pressed();
            }
            return true;
        });
        set_tooltip_text(custom ? "Custom color" : "");
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double c = (kSwatchSize + 6) / 2.0;
        const design::Argb fill = color_();
        cr->arc(c, c, kSwatchSize / 2.0, 0, 2 * M_PI);
        design::cairo::setColor(cr, fill);
        cr->fill();
        const bool on = selected_();
        // The ring starts at the fill's edge in both states. Selected, its middle lies at 20 + 1.2
        // = 21.2 and the 2.4-wide stroke covers 20 to 22.4, inside the 23 pixels from centre to
        // edge that the 6 extra pixels allow. Unselected, it covers 20 to 21.
        cr->arc(c, c, kSwatchSize / 2.0 + (on ? 1.2 : 0.5), 0, 2 * M_PI);
        design::cairo::setColor(
            cr, on ? design::withOpacity(0xFF000000, 0.78) : design::withOpacity(0xFF808080, 0.38));
        cr->set_line_width(on ? 2.4 : 1);
        cr->stroke();
        const bool dark = relativeLuminance(fill) > 0.55;
        design::cairo::setColor(cr, dark ? design::withOpacity(0xFF000000, 0.8)
                                         : design::withOpacity(0xFFFFFFFF, 0.95));
        cr->set_line_width(2.2);
        if (custom_) {
            // Three dots with the middle one raised: around a centre of 23 they sit at (18, 25),
            // (23, 19) and (28, 25). They show whether or not the swatch is selected, unlike the
            // check.
            for (int i = 0; i < 3; ++i) {
                cr->arc(c - 5 + 5 * i, c + (i == 1 ? -4 : 2), 2.2, 0, 2 * M_PI);
                cr->fill();
            }
        } else if (on) {
            cr->move_to(c - 6, c);
            cr->line_to(c - 2, c + 4);
            cr->line_to(c + 6, c - 5);
            cr->stroke();
        }
        return true;
    }

  private:
    std::function<design::Argb()> color_;
    std::function<bool()> selected_;
    bool custom_;
};

}  // namespace

FolderDialog::FolderDialog(Gtk::Window* parent, Mode mode, std::optional<std::string> parentName,
                           std::string name, std::optional<design::Argb> color,
                           std::uint64_t paletteSeed, std::optional<std::string> placement)
    : mode_(mode), palette_(randomFolderPalette(paletteSeed)) {
    set_title("New folder");
    set_name("new-folder-dialog");
    set_modal(true);
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    set_default_size(420, -1);
    Gtk::Box& area = *get_content_area();
    area.set_spacing(10);
    area.set_border_width(18);
    // The parent's name wins when both texts are given. With neither, the label is never packed,
    // which is how `placementText` knows to return an empty string.
    if (parentName || placement) {
        subtitle_.set_text(parentName ? "Inside " + *parentName : *placement);
        subtitle_.set_xalign(0);
        subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle_.get_style_context()->add_class("dim-label");
        area.pack_start(subtitle_, Gtk::PACK_SHRINK);
    }
    pick_.set_xalign(0);
    area.pack_start(pick_, Gtk::PACK_SHRINK);
    color_ = palette_[0];
    // A colour passed in counts as custom even if it equals a palette entry, so the ring appears
    // on the custom swatch.
    if (color) {
        color_ = *color;
        custom_ = true;
    }
    buildSwatches();
    area.pack_start(swatches_, Gtk::PACK_SHRINK);
    nameLabel_.set_xalign(0);
    area.pack_start(nameLabel_, Gtk::PACK_SHRINK);
    name_.set_placeholder_text("Reading list");
    name_.set_text(name);
    // Enter in the field submits through its own handler below; letting it also activate the
    // default button would click "Create" a second time once the first write had finished.
    name_.set_activates_default(false);
    area.pack_start(name_, Gtk::PACK_SHRINK);
    cancel_ = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    // "Create" answers with `RESPONSE_NONE`, which the response handler below ignores, so the
    // dialog stays up while the answer is being handled. Other responses, such as Cancel or the OK
    // sent by `finish`, hide it.
    submit_ = add_button("Create", Gtk::RESPONSE_NONE);
    submit_->get_style_context()->add_class("suggested-action");
    submit_->set_can_default(true);
    submit_->grab_default();
    submit_->signal_clicked().connect([this] { submit(); });
    name_.signal_activate().connect([this] { submit(); });
    signal_response().connect([this](int response) {
        if (response != Gtk::RESPONSE_NONE) {
            hide();
        }
    });
    show_all();
    name_.grab_focus();
}

void FolderDialog::buildSwatches() {
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const design::Argb c = palette_[i];
        auto swatch = std::make_unique<Swatch>([c] { return c; },
                                               [this, c] { return !custom_ && color_ == c; }, false,
                                               [this, c] { selectColor(c, false); });
        swatches_.pack_start(*swatch, Gtk::PACK_SHRINK);
        swatchViews_.push_back(std::move(swatch));
    }
    // The custom swatch shows a neutral fill until a custom colour is in use.
    auto custom = std::make_unique<Swatch>(
        [this] { return custom_ ? color_ : 0xFFE6E1EAu; }, [this] { return custom_; }, true,
        [this] {
            Gtk::ColorChooserDialog chooser("Custom folder color", *this);
            chooser.set_use_alpha(false);
            chooser.set_rgba(toRgba(color_));
            // `run` blocks in a nested main loop until the chooser is closed. It opens on the
            // current colour, even a palette one, and anything but OK leaves the selection
            // untouched.
            if (chooser.run() == Gtk::RESPONSE_OK) {
                selectColor(fromRgba(chooser.get_rgba()), true);
            }
        });
    swatches_.pack_start(*custom, Gtk::PACK_SHRINK);
    // The vector owns the swatches, as they are not managed by the box, and lets `selectColor`
    // reach them.
    swatchViews_.push_back(std::move(custom));
}

void FolderDialog::selectColor(design::Argb color, bool custom) {
    color_ = color;
    custom_ = custom;
    // All are repainted because the ring leaves one swatch as it appears on another, and the
    // custom one may change its fill as well.
    for (auto& view : swatchViews_) {
        view->queue_draw();
    }
}

void FolderDialog::submit() {
    const std::string trimmed(text::jsTrim(name_.get_text().raw()));
    // Disabling the button does not stop Enter in the name field, so `saving_` is what blocks a
    // second submit during the first.
    if (trimmed.empty() || saving_ || done_) {
        return;  // a blank name is ignored; the dialog stays as it is
    }
    // The lock is set before the callback runs, so an `onSubmit` that calls `finish` straight away
    // has its unlocking kept.
    saving_ = true;
    submit_->set_sensitive(false);
    cancel_->set_sensitive(false);
    if (onSubmit) {
        onSubmit({trimmed, color_});
    }
}

void FolderDialog::finish(bool closed) {
    saving_ = false;
    submit_->set_sensitive(true);
    cancel_->set_sensitive(true);
    if (closed) {
        // The buttons have just been enabled again, so this flag alone turns later submits away;
        // it is set before `response` runs the handlers.
        done_ = true;  // one dialog, one folder: nothing submits again once it is made
        response(Gtk::RESPONSE_OK);
    }
}

}  // namespace kestrova::home
