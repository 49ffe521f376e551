/*
 * Shows the recently opened notes in a panel that slides in from the left, with a scrim beside it
 * that closes it. open() subscribes to the notes provider, and each value reaches showNotes(),
 * which rebuilds the rows or puts a message in their place; close() drops the subscription and
 * hides the drawer after the slide. A click on a row goes through an idle callback to choose(),
 * which closes the drawer and then passes the id on. Deferred callbacks hold a weak reference to
 * alive_ and do nothing once the drawer is destroyed.
 */
#include "features/home_screen/widgets/recent_notes_drawer.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>

#include <algorithm>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/recent_notes_drawer_rules.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/note_row_glyphs.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::home {

namespace {

// Length of the slide in ms; close() also times the hiding by it, at 250 + 20 = 270 ms.
constexpr int kSlideMs = 250;

// Parsed on the first call and shared from then on, so new rows do not load the CSS again.
Glib::RefPtr<Gtk::CssProvider> drawerCss() {
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            ".kv-recent-drawer { background-color: @theme_base_color; "
            "border-radius: 0 28px 28px 0; box-shadow: 0 0 18px alpha(black, 0.25); }\n"
            ".kv-recent-row { border-radius: 16px; }\n"
            ".kv-recent-row:hover { background-color: alpha(currentColor, 0.06); }\n"
            ".kv-recent-scrim { background-color: alpha(black, 0.18); }\n");
        return provider;
    }();
    return css;
}

// A provider added to one widget's style context does not reach its children, so each widget with
// one of these classes has to go through here.
void styled(Gtk::Widget& widget, const char* cssClass) {
    widget.get_style_context()->add_provider(drawerCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    widget.get_style_context()->add_class(cssClass);
}

}  // namespace

RecentNoteRow::RecentNoteRow(const notes::RecentThought& note, std::function<void()> tapped)
    : title_(note.label.title) {
    set_name("recent-note-" + std::to_string(note.id));
    styled(*this, "kv-recent-row");
    set_tooltip_text(title_);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    row->set_margin_start(12);
    row->set_margin_end(12);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    row->set_size_request(-1, 40);
    auto* tile = Gtk::make_managed<Gtk::DrawingArea>();
    tile->set_size_request(36, 36);
    tile->set_valign(Gtk::ALIGN_CENTER);
    // Copied for the draw handler, which runs long after the constructor and must not refer back
    // to `note`.
    const notes::ThoughtTraits traits = note.label.traits;
    tile->signal_draw().connect([tile, traits](const Cairo::RefPtr<Cairo::Context>& cr) {
        const Gdk::RGBA fg = tile->get_style_context()->get_color(tile->get_state_flags());
        // Packs the theme's text colour as opaque ARGB, cutting fractions off: red 1, green 0.5,
        // blue 0 become 255, 127, 0, so 0xFFFF7F00. Done at each draw, so a theme change shows at
        // the next one.
        const auto text = static_cast<design::Argb>(
            0xFF000000u | (static_cast<std::uint32_t>(fg.get_red() * 255) << 16) |
            (static_cast<std::uint32_t>(fg.get_green() * 255) << 8) |
            static_cast<std::uint32_t>(fg.get_blue() * 255));
        design::cairo::roundedRect(cr, 0, 0, 36, 36, 11);
        design::cairo::setColor(cr, design::withOpacity(text, 0.045));
        cr->fill();
        const auto visual = notes::ThoughtVisual::fromTraits(
            design::ThemeRuntime::instance().drawn(), traits, false);
        const design::Argb ink = design::withOpacity(text, 0.7);
        if (visual.icon) {
            // A 19 px glyph in the 36 px tile is centred at (36 - 19) / 2 = 8.5.
            paintThoughtGlyph(cr, *visual.icon, 8.5, 8.5, 19, ink);
        } else {
            paintNoteIcon(cr, 8.5, 8.5, 19, visual.lineCount.value_or(1), ink);
        }
        return true;
    });
    row->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title_);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(title_.find('\n') == std::string::npos ? 1 : 2);
    label->set_opacity(0.9);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    add_events(Gdk::BUTTON_RELEASE_MASK);
    signal_button_release_event().connect([tapped = std::move(tapped)](GdkEventButton* e) {
        // Other buttons do nothing, yet their release is swallowed too. `tapped` is called without
        // a test, so it must hold a function.
        if (e->button == 1) {
            tapped();
        }
        return true;
    });
    show_all();
}

RecentNotesDrawer::RecentNotesDrawer(ProviderContainer& container,
                                     std::function<void(std::int64_t)> open)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), container_(container), openNote_(std::move(open)) {
    set_name(kName);
    styled(panel_, "kv-recent-drawer");
    title_.set_markup("<span size='large' weight='bold'>Recent notes</span>");
    title_.set_xalign(0);
    title_.set_margin_start(24);
    title_.set_margin_end(24);
    title_.set_margin_top(20);
    title_.set_margin_bottom(12);
    panel_.pack_start(title_, Gtk::PACK_SHRINK);
    list_.set_margin_start(12);
    list_.set_margin_end(12);
    list_.set_margin_top(4);
    list_.set_margin_bottom(16);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    body->pack_start(list_, Gtk::PACK_SHRINK);
    messageBox_.set_margin_start(32);
    messageBox_.set_margin_end(32);
    messageBox_.set_margin_top(48);
    messageBox_.set_opacity(0.5);
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    body->pack_start(messageBox_, Gtk::PACK_SHRINK);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(*body);
    panel_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
    revealer_.set_transition_duration(kSlideMs);
    revealer_.add(panel_);
    pack_start(revealer_, Gtk::PACK_SHRINK);
    // Beside the panel: a click there closes the drawer.
    styled(scrim_, "kv-recent-scrim");
    scrim_.add_events(Gdk::BUTTON_PRESS_MASK);
    scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
        close();
        return true;
    });
    pack_start(scrim_, Gtk::PACK_EXPAND_WIDGET);
    // The children are made visible first, as open() shows just the drawer itself. After that, a
    // show_all() on a parent must not bring up the closed drawer, hence the flag before hiding.
    show_all();
    set_no_show_all(true);
    hide();
}

RecentNotesDrawer::~RecentNotesDrawer() {
    *alive_ = false;
    hideLater_.disconnect();
    // Dropped before the body is cleared, so no new value can rebuild rows during destruction.
    subscription_.reset();
    clearBody();
}

void RecentNotesDrawer::open(int windowWidth) {
    // A hide still pending from a close moments ago must not strike the reopened drawer.
    hideLater_.disconnect();
    panel_.set_size_request(recentNotesDrawerWidth(windowWidth), -1);
    if (!open_) {
        open_ = true;
        // Rebuilt from the source each time it opens, and on every change while open.
        subscription_ = container_.listen(
            notes::recentlyOpenedThoughtsProvider,
            [this](const AsyncValue<std::vector<notes::RecentThought>>& value) {
                showNotes(value);
            },
            true);
    }
    // Visible before the reveal, because a revealer that is not mapped jumps to its end state
    // without sliding.
    set_visible(true);
    revealer_.set_transition_duration(design::ThemeRuntime::reducedMotion() ? 0 : kSlideMs);
    revealer_.set_reveal_child(true);
}

void RecentNotesDrawer::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    // With no more values coming in, the rows stay as they are while the panel slides out.
    subscription_.reset();
    const bool reduced = design::ThemeRuntime::reducedMotion();
    revealer_.set_transition_duration(reduced ? 0 : kSlideMs);
    revealer_.set_reveal_child(false);
    if (reduced) {
        hide();
        return;
    }
    // Hidden once the panel has slid out, so nothing of it stays over the screen.
    const std::weak_ptr<bool> alive = alive_;
    hideLater_ = Glib::signal_timeout().connect(
        [this, alive] {
            if (alive.lock() && !open_) {
                hide();
            }
            return false;
        },
        kSlideMs + 20);
}

bool RecentNotesDrawer::choose(std::int64_t thoughtId) {
    // The list may have been rebuilt between a row's click and this call, so the id is checked
    // again. With 4 and 9 listed, 7 returns false and leaves the drawer open.
    if (std::find(ids_.begin(), ids_.end(), thoughtId) == ids_.end()) {
        return false;
    }
    close();  // the drawer closes before the note opens
    if (openNote_) {
        openNote_(thoughtId);
    }
    return true;
}

std::vector<std::int64_t> RecentNotesDrawer::listedIds() const {
    return ids_;
}

std::string RecentNotesDrawer::message() const {
    // Empty while the list is shown, even though message_ still holds the text of the last
    // message.
    return messageBox_.get_visible() ? message_.get_text().raw() : std::string();
}

void RecentNotesDrawer::clearBody() {
    for (auto& row : rows_) {
        list_.remove(*row);
        // Kept alive instead of destroyed here, since the rebuild may have been set off while this
        // row was still handling an event; showNotes() frees it later from the main loop.
        retired_.push_back(std::move(row));
    }
    rows_.clear();
    ids_.clear();
    // The icon is a managed widget and goes away with its removal, while message_ is a member that
    // is packed again for the next message.
    for (Gtk::Widget* child : messageBox_.get_children()) {
        messageBox_.remove(*child);
    }
}

void RecentNotesDrawer::showNotes(const AsyncValue<std::vector<notes::RecentThought>>& value) {
    const auto* notes = value.valueOrNull();
    const RecentNotesBody body =
        recentNotesBody(value.hasError(), notes != nullptr, notes == nullptr || notes->empty());
    if (body == RecentNotesBody::nothing) {
        return;  // keeps what it shows until the list arrives
    }
    clearBody();
    messageBox_.set_visible(body != RecentNotesBody::list);
    list_.set_visible(body == RecentNotesBody::list);
    if (body == RecentNotesBody::list) {
        // `notes` is not tested here, so recentNotesBody() must answer `list` only when a value is
        // present.
        for (const notes::RecentThought& note : *notes) {
            const std::int64_t id = note.id;
            auto row = std::make_unique<RecentNoteRow>(note, [this, id] {
                // After this click: choosing closes the drawer and rebuilds nothing under it.
                const std::weak_ptr<bool> alive = alive_;
                Glib::signal_idle().connect_once([this, alive, id] {
                    if (alive.lock()) {
                        choose(id);
                    }
                });
            });
            list_.pack_start(*row, Gtk::PACK_SHRINK);
            rows_.push_back(std::move(row));
            ids_.push_back(id);
        }
    } else {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(body == RecentNotesBody::failed ? "dialog-error-symbolic"
                                                                 : "document-open-recent-symbolic",
                                 Gtk::ICON_SIZE_DND);
        messageBox_.pack_start(*icon, Gtk::PACK_SHRINK);
        message_.set_text(body == RecentNotesBody::failed ? kRecentNotesFailedText
                                                          : kRecentNotesEmptyText);
        messageBox_.pack_start(message_, Gtk::PACK_SHRINK);
        messageBox_.show_all();
    }
    if (!retired_.empty()) {
        const std::weak_ptr<bool> alive = alive_;
        // If several rebuilds happen before the main loop is idle, the first callback frees all
        // the rows retired so far and the later ones find nothing to free.
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                retired_.clear();
            }
        });
    }
}

}  // namespace kestrova::home
