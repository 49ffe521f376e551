/*
 * Collects the edits to one folder in form_, color_ and the name entry, and passes them on as one
 * plan when Save is pressed; saving and deleting themselves are done by the ports. Subscriptions
 * bring in the note counts, the landing folder and the inherited sensitivity. These and the switch
 * edits end in refresh, which sets the controls from the stored state. From a save or a confirmed
 * delete, busy_ blocks further actions until finish is called, which either closes the dialog or
 * unlocks it, with a problem text if there is one.
 */
#include "features/home_screen/widgets/river_details_dialog.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "design/widgets/cairo_effects.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::home {

namespace {

// Diameter of the colour circle. Its widget is 28 larger, which leaves 14 on each side for the
// shadow.
constexpr int kSwatch = 80;

const char* const kSensitiveOwn =
    "Sensitive folders and their notes stay hidden everywhere until you show them. Folders inside "
    "inherit it.";
const char* const kSensitiveInherited =
    "Inherited from a folder it is in. Move it out, or unmark that folder, to change this.";

// Built on the first call and shared by later ones. The background image is cleared because a
// theme may paint one over the background colour.
Glib::RefPtr<Gtk::CssProvider> dialogCss() {
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "button.kv-delete-confirm { background-image: none; background-color: #c62828; "
            "color: white; }\n");
        return provider;
    }();
    return css;
}

// The result is opaque whatever alpha the colour carries, matching fromRgba.
Gdk::RGBA toRgba(design::Argb c) {
    Gdk::RGBA rgba;
    rgba.set_rgba(design::redOf(c) / 255.0, design::greenOf(c) / 255.0, design::blueOf(c) / 255.0,
                  1.0);
    return rgba;
}

design::Argb fromRgba(const Gdk::RGBA& rgba) {
    const auto channel = [](double v) {
        // Rounding instead of truncating lets a channel survive the trip through toRgba: 200 /
        // 255.0 * 255.0 might land just under 200 and would be cut to 199. The clamp keeps a value
        // outside 0 to 1 from spilling into the neighbouring channel.
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return 0xFF000000u | (channel(rgba.get_red()) << 16) | (channel(rgba.get_green()) << 8) |
           channel(rgba.get_blue());
}

}  // namespace

RiverDetailsDialog::RiverDetailsDialog(Gtk::Window* parent, ProviderContainer& container,
                                       const db::River& folder, design::Argb color,
                                       RiverDetailsPorts ports)
    : container_(container), ports_(std::move(ports)), color_(color) {
    // The values as stored. Switch changes go to the separate pending fields, so the form knows
    // both.
    form_.riverId = folder.id;
    form_.name = folder.name;
    form_.pinned = folder.pinnedAt.has_value();
    form_.sensitive = folder.isSensitive;
    set_title("River Details");
    set_name(kName);
    set_modal(true);
    if (parent != nullptr) {
        set_transient_for(*parent);
        int w = 0;
        int h = 0;
        parent->get_size(w, h);
        // Narrow windows get the dialog over the whole window, as a page of its own.
        fullScreen_ = w < 700;
        if (fullScreen_) {
            set_default_size(w, h);
            int x = 0;
            int y = 0;
            parent->get_position(x, y);
            move(x, y);
        } else {
            set_default_size(std::min(608, w - 56), static_cast<int>(h * 0.72));
        }
        // The 120 leaves room for the title bar and the action buttons: a parent 800 high gives a
        // dialog of 576 and content of at most 456 before it scrolls.
        scroller_.set_max_content_height(w < 700 ? h : static_cast<int>(h * 0.72) - 120);
    } else {
        set_default_size(520, 600);
    }
    // The content scrolls; the action buttons stay below it.
    Gtk::Box& outer = *get_content_area();
    // No sideways scrolling, so the dialog must be as wide as its content needs; the long texts
    // wrap for this.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_propagate_natural_height(true);
    scroller_.set_shadow_type(Gtk::SHADOW_NONE);
    scroller_.add(body_);
    outer.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Box& area = body_;
    area.set_spacing(12);
    area.set_margin_start(28);
    area.set_margin_end(28);
    area.set_margin_top(24);
    area.set_margin_bottom(12);

    header_.set_title("River Details");
    if (fullScreen_) {
        // The page's top bar: a back arrow that leaves without saving.
        back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
        back_.set_tooltip_text("Back");
        back_.set_name("folder-details-back");
        // Goes through the response handler below, which hides the dialog; the form is simply not
        // handed on.
        back_.signal_clicked().connect([this] { response(Gtk::RESPONSE_CLOSE); });
        header_.pack_start(back_);
        back_.show();
    } else {
        header_.set_show_close_button(true);  // closes without saving
    }
    // GTK expects a custom title bar before the window is realized, so this cannot move to after
    // the dialog is shown.
    set_titlebar(header_);
    header_.show();

    // Statistics, tinted with the chosen colour.
    card_.set_app_paintable(true);
    // Connected to run before the default drawing, and returning false lets that go on, so the
    // tint lies beneath the labels.
    card_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            design::cairo::roundedRect(cr, 0, 0, card_.get_allocated_width(),
                                       card_.get_allocated_height(), 12);
            design::cairo::setColor(cr, design::withOpacity(color_, 0.10));
            cr->fill();
            return false;
        },
        false);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    sparkle_.set_size_request(18, 18);
    sparkle_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // A four-pointed sparkle in the chosen colour.
        cr->move_to(9, 1);
        cr->curve_to(10, 7, 11, 8, 17, 9);
        cr->curve_to(11, 10, 10, 11, 9, 17);
        cr->curve_to(8, 11, 7, 10, 1, 9);
        cr->curve_to(7, 8, 8, 7, 9, 1);
        design::cairo::setColor(cr, color_);
        cr->fill();
        return true;
    });
    header->pack_start(sparkle_, Gtk::PACK_SHRINK);
    auto* statsTitle = Gtk::make_managed<Gtk::Label>();
    statsTitle->set_markup("<b>Statistics</b>");
    header->pack_start(*statsTitle, Gtk::PACK_SHRINK);
    header->set_margin_start(14);
    header->set_margin_top(12);
    card_.pack_start(*header, Gtk::PACK_SHRINK);
    // The pairs hold pointers, so the loop fills the member labels that refresh later writes to.
    for (auto [line, icon] : {std::pair{&activeLine_, "dialog-information-symbolic"},
                              std::pair{&archivedLine_, "folder-symbolic"}}) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        row->pack_start(*image, Gtk::PACK_SHRINK);
        line->set_xalign(0);
        row->set_margin_start(14);
        row->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
        card_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    // The parent is the row box made in the loop above, so this has to follow it.
    archivedLine_.get_parent()->set_margin_bottom(12);
    area.pack_start(card_, Gtk::PACK_SHRINK);

    nameLabel_.set_xalign(0);
    area.pack_start(nameLabel_, Gtk::PACK_SHRINK);
    name_.set_text(folder.name);
    // Enter in the entry triggers the default button, which is made to be Save further down.
    name_.set_activates_default(true);
    area.pack_start(name_, Gtk::PACK_SHRINK);
    colorLabel_.set_markup("<b>Color</b>");
    colorLabel_.set_xalign(0);
    area.pack_start(colorLabel_, Gtk::PACK_SHRINK);

    swatch_.set_size_request(kSwatch + 28, kSwatch + 28);
    swatch_.set_halign(Gtk::ALIGN_START);
    swatch_.set_name("folder-details-swatch");
    swatch_.set_tooltip_text("Change color");
    swatch_.add_events(Gdk::BUTTON_RELEASE_MASK);
    swatch_.signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button == 1) {
            openPicker();
        }
        return true;
    });
    swatch_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // The centre is 108 / 2 = 54, so the circle spans 14 to 94.
        const double c = (kSwatch + 28) / 2.0;
        design::cairo::boxShadow(cr, c - kSwatch / 2.0, c - kSwatch / 2.0, kSwatch, kSwatch,
                                 kSwatch / 2.0, design::withOpacity(color_, 0.4), 0, 0, 12, 2);
        cr->arc(c, c, kSwatch / 2.0, 0, 2 * M_PI);
        design::cairo::setColor(cr, color_);
        // Keeps the circle as the current path, which the stroke below needs for the outline.
        cr->fill_preserve();
        const Gdk::RGBA outline = swatch_.get_style_context()->get_color(swatch_.get_state_flags());
        cr->set_source_rgba(outline.get_red(), outline.get_green(), outline.get_blue(), 0.5);
        cr->set_line_width(3);
        cr->stroke();
        auto layout = swatch_.create_pango_layout("");
        layout->set_markup("<span size='9000' weight='bold'>Click to\nchange\ncolor</span>");
        layout->set_alignment(Pango::ALIGN_CENTER);
        int tw = 0;
        int th = 0;
        layout->get_pixel_size(tw, th);
        // Black text on light colours, white on dark ones, so the hint stays readable whatever
        // colour is chosen.
        design::cairo::setColor(cr, relativeLuminance(color_) > 0.5 ? 0xFF000000 : 0xFFFFFFFF);
        cr->move_to(c - tw / 2.0, c - th / 2.0);
        layout->show_in_cairo_context(cr);
        return true;
    });
    colorBox_.pack_start(swatch_, Gtk::PACK_SHRINK);
    area.pack_start(colorBox_, Gtk::PACK_SHRINK);

    // The index ties a row to its label, its switch and its pending field: 0 is the pin, 1
    // sensitivity, 2 the landing folder. refresh relies on the same numbers.
    area.pack_start(switchRow(0, "Pin river to top",
                              "Pinned rivers stay at the top; unpinned rivers follow natural "
                              "order."),
                    Gtk::PACK_SHRINK);
    area.pack_start(switchRow(1, "Sensitive folder", kSensitiveOwn), Gtk::PACK_SHRINK);
    area.pack_start(
        switchRow(2, "Use as landing river", "Open this river by default when the app launches."),
        Gtk::PACK_SHRINK);

    archivedButton_.set_image_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_BUTTON);
    archivedButton_.set_always_show_image(true);
    archivedButton_.set_label("See Archived Thoughts");
    archivedButton_.set_name("folder-details-archived");
    archivedButton_.signal_clicked().connect([this] {
        // Copied out first, because response() runs the close handlers, and an owner that destroys
        // the dialog there would take ports_ with it.
        auto see = ports_.seeArchived;
        response(Gtk::RESPONSE_CLOSE);  // closes without saving
        if (see) {
            see();
        }
    });
    area.pack_start(archivedButton_, Gtk::PACK_SHRINK);
    problem_.set_xalign(0);
    problem_.set_line_wrap(true);
    problem_.get_style_context()->add_class("error");
    // Keeps the empty problem line hidden through the show_all at the end; finish shows it when
    // there is something to say.
    problem_.set_no_show_all(true);
    area.pack_start(problem_, Gtk::PACK_SHRINK);

    // RESPONSE_NONE is the one answer the response handler ignores, so a click leaves the dialog
    // open for the question. Save uses it for the same reason, as it has to wait for the outcome.
    delete_ = add_button("Delete River", Gtk::RESPONSE_NONE);
    delete_->set_name("folder-details-delete");
    // The child is a plain label only in a button without an image or other content; otherwise the
    // text keeps its normal colour.
    if (auto* label = dynamic_cast<Gtk::Label*>(delete_->get_child())) {
        label->set_markup("<span foreground='#d03a3a'>Delete River</span>");
    }
    delete_->signal_clicked().connect([this] { requestDelete(); });
    cancel_ = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    save_ = add_button("Save", Gtk::RESPONSE_NONE);
    save_->get_style_context()->add_class("suggested-action");
    save_->set_can_default(true);
    save_->grab_default();
    save_->signal_clicked().connect([this] { submit(); });
    // The parent is the action area holding all three buttons, so the margins apply to the group.
    if (Gtk::Widget* actions = save_->get_parent()) {
        actions->set_margin_end(16);
        actions->set_margin_bottom(12);
        actions->set_margin_top(8);
    }
    signal_response().connect([this](int response) {
        if (response != Gtk::RESPONSE_NONE) {
            hide();
        }
    });
    // Must come after the buttons are made: the callbacks end in refresh, which uses save_ and
    // delete_ without a null test.
    listen();
    refresh();
    show_all();
}

RiverDetailsDialog::~RiverDetailsDialog() {
    // The callbacks capture this and write to the labels, so they are cut off before any member is
    // destroyed.
    subscriptions_.clear();
    scopeSubscription_.reset();
}

// Fills the member widgets at this index and returns the row for packing. Call it once per index,
// since a second call would pack the same widgets and connect the handler again.
Gtk::Box& RiverDetailsDialog::switchRow(int index, const char* title, const char* subtitle) {
    Gtk::Box& row = rows_[index];
    row.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    row.set_spacing(12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    titles_[index].set_text(title);
    titles_[index].set_xalign(0);
    subtitles_[index].set_text(subtitle);
    subtitles_[index].set_xalign(0);
    subtitles_[index].set_line_wrap(true);
    subtitles_[index].set_max_width_chars(48);
    subtitles_[index].get_style_context()->add_class("dim-label");
    texts->pack_start(titles_[index], Gtk::PACK_SHRINK);
    texts->pack_start(subtitles_[index], Gtk::PACK_SHRINK);
    row.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switches_[index].set_valign(Gtk::ALIGN_CENTER);
    // This also fires when refresh sets a switch. Without the updating_ test each refresh would be
    // recorded as the user's edit and would call refresh again.
    switches_[index].property_active().signal_changed().connect([this, index] {
        if (updating_) {
            return;
        }
        const bool on = switches_[index].get_active();
        (index == 0   ? form_.pendingPin
         : index == 1 ? form_.pendingSensitive
                      : form_.pendingLanding) = on;
        // Shows what the form makes of the edit, since one setting may lock or change another.
        refresh();
    });
    row.pack_start(switches_[index], Gtk::PACK_SHRINK);
    return row;
}

void RiverDetailsDialog::listen() {
    const std::int64_t id = form_.riverId;
    subscriptions_.push_back(container_.listen(
        notes::riverThoughtCountProvider(id),
        [this](const AsyncValue<std::int64_t>& value) {
            // A value of 12 gives 12, loading gives none, and any other state, such as an error,
            // gives 0, so a failed count does not leave the line at "Loading..." for good.
            active_ = value.hasValue()    ? std::optional(*value.valueOrNull())
                      : value.isLoading() ? std::nullopt
                                          : std::optional<std::int64_t>(0);
            refresh();
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::riverArchivedCountProvider(id),
        [this](const AsyncValue<std::int64_t>& value) {
            archived_ = value.hasValue()    ? std::optional(*value.valueOrNull())
                        : value.isLoading() ? std::nullopt
                                            : std::optional<std::int64_t>(0);
            refresh();
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::landingRiverIdProvider,
        [this](const AsyncValue<std::optional<std::int64_t>>& value) {
            form_.landingKnown = value.hasValue();
            // A null pointer means there is no answer yet and leaves landingId as it was; a
            // pointer to an empty optional is an answer and is stored.
            if (const auto* landing = value.valueOrNull()) {
                form_.landingId = *landing;
            }
            refresh();
        },
        true));
    // An enclosing sensitive folder only matters while this one is not marked itself.
    if (!form_.sensitive) {
        scopeSubscription_ = container_.listen(
            notes::sensitiveRiverIdsProvider,
            [this](const AsyncValue<std::set<std::int64_t>>& value) {
                if (const auto* ids = value.valueOrNull()) {
                    // This folder is not marked itself, so finding its id in the set means the
                    // mark comes from a folder around it. While the set is loading or has failed,
                    // the last answer stands.
                    form_.inherited = ids->contains(form_.riverId);
                    refresh();
                }
            },
            true);
    }
}

// Read back from the labels, the active line first, so it gives exactly what the dialog shows.
std::vector<std::string> RiverDetailsDialog::statisticsLines() const {
    return {activeLine_.get_text(), archivedLine_.get_text()};
}

// Can be called at any time once the buttons exist. updating_ is set for the whole run, so it must
// not be left early without being cleared.
void RiverDetailsDialog::refresh() {
    updating_ = true;
    // Both lines wait for both counts, so they change together; this also guards the dereferences
    // below.
    const bool loading = !active_ || !archived_;
    activeLine_.set_text(loading ? "Loading..." : thoughtCountLine(*active_, "active"));
    archivedLine_.set_text(loading ? "Loading..." : thoughtCountLine(*archived_, "archived"));
    switches_[0].set_active(form_.pinnedShown());
    switches_[1].set_active(form_.sensitiveShown());
    // An inherited mark cannot be changed here, so the switch is locked and the text beneath says
    // where the mark comes from.
    switches_[1].set_sensitive(!form_.inheritedSensitive() && !busy_);
    subtitles_[1].set_text(form_.inheritedSensitive() ? kSensitiveInherited : kSensitiveOwn);
    switches_[2].set_active(form_.landingOn());
    switches_[2].set_sensitive(!form_.landingLocked() && !busy_);
    switches_[0].set_sensitive(!busy_);
    save_->set_sensitive(!busy_);
    delete_->set_sensitive(!busy_);
    // These three widgets read color_ only when they draw, so a new colour shows only after a
    // redraw is queued.
    card_.queue_draw();
    sparkle_.queue_draw();
    swatch_.queue_draw();
    updating_ = false;
}

void RiverDetailsDialog::selectColor(design::Argb color) {
    color_ = color;
    if (picker_ != nullptr) {
        // Setting the chooser raises the same notification as a pick by the user; the flag stops
        // onPickerChanged from reading the colour straight back.
        updating_ = true;
        const Gdk::RGBA rgba = toRgba(color);
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(picker_->gobj()), rgba.gobj());
        updating_ = false;
    }
    refresh();
}

void RiverDetailsDialog::openPicker() {
    // The picker takes the swatch's place for the rest of the dialog's life, so a second call has
    // nothing to do.
    if (picker_ != nullptr) {
        return;
    }
    GtkWidget* chooser = gtk_color_chooser_widget_new();
    g_object_set(chooser, "show-editor", TRUE, nullptr);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(chooser), FALSE);
    const Gdk::RGBA rgba = toRgba(color_);
    // Set before the signal is connected, so the starting colour is not reported as a change.
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), rgba.gobj());
    // Managed, so the box it is packed into owns it; picker_ is only a way to reach it.
    picker_ = Gtk::manage(Glib::wrap(chooser));
    picker_->set_size_request(300, 240);
    picker_->set_halign(Gtk::ALIGN_START);
    picker_->set_name("folder-details-picker");
    // The plus sign turns the lambda into the plain function pointer the C call needs, so it
    // cannot capture and gets the dialog as its user data.
    g_signal_connect(chooser, "notify::rgba", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                         static_cast<RiverDetailsDialog*>(self)->onPickerChanged();
                     }),
                     this);
    // swatch_ is a member, so this only unparents it, and refresh can go on queueing draws for it.
    colorBox_.remove(swatch_);
    colorBox_.pack_start(*picker_, Gtk::PACK_SHRINK);
    picker_->show();
}

void RiverDetailsDialog::onPickerChanged() {
    if (updating_ || picker_ == nullptr) {
        return;
    }
    GdkRGBA rgba;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(picker_->gobj()), &rgba);
    // The true asks for a copy. The struct lives on the stack, so the wrapper must not take it
    // over. color_ is set directly, as selectColor would write the colour back into the chooser.
    color_ = fromRgba(Glib::wrap(&rgba, true));
    refresh();
}

void RiverDetailsDialog::submit() {
    if (busy_) {
        return;
    }
    // Set before refresh, which then greys out the switches and buttons, and before the port is
    // called, which may answer at once through finish.
    busy_ = true;
    problem_.hide();
    refresh();
    if (ports_.save) {
        // The name is read only now, from the entry; form_.name still holds the stored one. The
        // dialog stays open until finish reports the result.
        ports_.save(planRiverDetailsSave(form_, name_.get_text(), color_));
    }
}

void RiverDetailsDialog::requestDelete() {
    if (busy_) {
        return;
    }
    // Shown with present() and answered through a signal, so this method returns before the user
    // decides. A new question replaces the one kept from an earlier attempt.
    confirm_ = std::make_unique<Gtk::MessageDialog>(*this, "Delete River?", false,
                                                    Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    confirm_->set_name("delete-river-dialog");
    // Asks about the stored name, not about text typed into the entry and not yet saved.
    confirm_->set_secondary_text(deleteRiverQuestion(form_.name));
    confirm_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    Gtk::Button* confirmDelete = confirm_->add_button("Delete", Gtk::RESPONSE_ACCEPT);
    confirmDelete->get_style_context()->add_provider(dialogCss(),
                                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    confirmDelete->get_style_context()->add_class("kv-delete-confirm");
    confirm_->signal_response().connect([this](int response) {
        // Only hidden, not reset: destroying the message dialog inside its own response handler
        // would pull it from under the signal still running.
        confirm_->hide();
        // busy_ is tested again because time has passed since the question was put.
        if (response == Gtk::RESPONSE_ACCEPT && ports_.deleteRiver && !busy_) {
            busy_ = true;
            refresh();
            ports_.deleteRiver();
        }
    });
    confirm_->present();
}

// The end of each save or delete that was started. With closed set, the problem text is ignored;
// with neither, the dialog just becomes usable again.
void RiverDetailsDialog::finish(bool closed, const std::string& problem) {
    busy_ = false;
    refresh();
    if (closed) {
        // Any answer other than RESPONSE_NONE makes the response handler hide the dialog, and
        // listeners can tell this one from a cancel.
        response(Gtk::RESPONSE_OK);
        return;
    }
    if (!problem.empty()) {
        problem_.set_text(problem);
        problem_.show();
    }
}

}  // namespace kestrova::home
