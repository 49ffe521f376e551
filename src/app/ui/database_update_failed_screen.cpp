/*
 * Builds the page once and then keeps it matched to the retry state in `retry_`. The constructor
 * lays out the fixed widgets, registers refresh() for changes of that state and calls it to fill
 * in title, explanation lines and button. A click starts an attempt through tryAgain(); what comes
 * of it reaches the page through the change callback, and refresh() reads everything anew from
 * `retry_` instead of being told what changed.
 */
#include "app/ui/database_update_failed_screen.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/startup/startup_screen_rules.h"

namespace kestrova::app {

namespace {

// Scoped by the screen's name, so it styles nothing else in the window.
constexpr const char* kCss = R"(
#kestrova-db-failed label { color: rgba(255, 255, 255, 0.70); }
#kestrova-db-failed label.db-failed-title { color: #ffffff; font-size: 20px; font-weight: 600; }
#kestrova-db-failed label.db-failed-muted { color: rgba(255, 255, 255, 0.54); }
#kestrova-db-failed button.db-failed-action {
  background-image: none; background-color: #d0bcff; color: #381e72; border: none;
  border-radius: 20px; padding: 10px 24px; font-weight: 500; box-shadow: none;
}
#kestrova-db-failed button.db-failed-action label { color: #381e72; }
#kestrova-db-failed button.db-failed-action:disabled { background-color: rgba(230, 225, 229, 0.12); }
#kestrova-db-failed button.db-failed-action:disabled label { color: rgba(230, 225, 229, 0.38); }
#kestrova-db-failed scrolledwindow, #kestrova-db-failed viewport { background: transparent; }
)";

// The provider is added to the whole GDK screen, not to one widget, so one registration serves
// later instances too. Without the flag each new page would stack another copy of the same rules.
void installStyles() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kCss);
    // GTK's application priority is 600, so these rules sit at 610: above style sheets added at
    // the application level and below the user's own at 800.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
}

// A column at most `kDatabaseScreenMaxWidth` wide, centred by its parent.
class CappedColumn : public Gtk::Box {
  public:
    CappedColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

  protected:
    // Naming the cap as natural width lets the centred column take exactly that width when there
    // is room, however short its texts are. The minimum is capped as well, so wide content cannot
    // demand more, and a narrower window can still shrink the column down to it.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        natural = kDatabaseScreenMaxWidth;
        minimum = std::min(minimum, kDatabaseScreenMaxWidth);
    }
};

void centredWrapping(Gtk::Label& label) {
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label.set_justify(Gtk::JUSTIFY_CENTER);
    // Justification only aligns the lines of one label with each other; this centres the text
    // block within the label's width.
    label.set_xalign(0.5);
    label.set_max_width_chars(1);  // width comes from the column, not from the text
}

// Line height 1.4 of the 14 px body text.
void spacedLines(Gtk::Label& label) {
    // The text must already be set, since it is read back from the label. Escaping keeps a "&" or
    // "<" in a message from being parsed as markup, and get_text() afterwards still gives the
    // plain line, which refresh() relies on when it compares.
    label.set_markup(Glib::ustring::compose("<span line_height=\"1.4\">%1</span>",
                                            Glib::Markup::escape_text(label.get_text())));
}

}  // namespace

DatabaseUpdateFailedScreen::DatabaseUpdateFailedScreen(db::DatabaseUpgradeFailure failure,
                                                       std::function<void()> onRecovered,
                                                       DatabaseRetryOperation retry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      retry_(std::move(failure), std::move(retry), std::move(onRecovered)),
      column_(std::make_unique<CappedColumn>()) {
    installStyles();
    set_name("kestrova-db-failed");
    set_direction(Gtk::TEXT_DIR_LTR);
    // Leaves the background to on_draw() instead of the theme.
    set_app_paintable(true);
    set_hexpand(true);
    set_vexpand(true);

    title_.get_style_context()->add_class("db-failed-title");
    centredWrapping(title_);
    // Lets a screen reader announce the title as a heading; GTK gives labels a plain label role.
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(title_.gobj())), ATK_ROLE_HEADING);
    button_.get_style_context()->add_class("db-failed-action");
    button_.set_halign(Gtk::ALIGN_CENTER);
    button_.signal_clicked().connect([this] { tryAgain(); });
    writeTo_.set_text(kWriteToLabel);
    writeTo_.get_style_context()->add_class("db-failed-muted");
    centredWrapping(writeTo_);
    email_.set_text(supportEmailAddress());
    email_.set_selectable(true);
    centredWrapping(email_);

    column_->set_halign(Gtk::ALIGN_CENTER);
    column_->set_valign(Gtk::ALIGN_CENTER);
    column_->set_margin_start(24);
    column_->set_margin_end(24);
    column_->set_margin_top(32);
    column_->set_margin_bottom(32);
    column_->pack_start(title_, Gtk::PACK_SHRINK);
    column_->pack_start(lines_, Gtk::PACK_SHRINK);
    button_.set_margin_top(24);
    column_->pack_start(button_, Gtk::PACK_SHRINK);
    writeTo_.set_margin_top(24);
    column_->pack_start(writeTo_, Gtk::PACK_SHRINK);
    column_->pack_start(email_, Gtk::PACK_SHRINK);

    // With no horizontal scrolling the column has to fit the window's width and its labels wrap; a
    // window too low for the content scrolls vertically.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    scroller_.add(*column_);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

    // No change has been reported yet at this point, so the first fill needs its own call. It
    // comes before show_all(), which then shows the lines it created.
    retry_.setOnChange([this] { refresh(); });
    refresh();
    show_all();
}

// The running attempt holds a token from `alive_`; disposing it marks the page as gone for that
// attempt.
DatabaseUpdateFailedScreen::~DatabaseUpdateFailedScreen() {
    alive_.dispose();
}

// Starts the attempt as a detached task and returns at once, so the click handler does not wait
// for the database.
void DatabaseUpdateFailedScreen::tryAgain() {
    spawn(retry_.tryAgain(alive_.token()), "database retry");
}

std::vector<std::string> DatabaseUpdateFailedScreen::lineTexts() const {
    std::vector<std::string> texts;
    for (const auto& label : lineLabels_) {
        texts.push_back(label->get_text());
    }
    return texts;
}

void DatabaseUpdateFailedScreen::refresh() {
    const DatabaseUpdateFailedText text = databaseUpdateFailedText(retry_.failure());
    title_.set_text(text.title);
    // The labels are rebuilt only when the wording differs, so a change that merely starts or ends
    // an attempt touches just the title and button. On the first call the list is empty and any
    // lines count as a difference.
    if (lineTexts() != text.lines) {
        for (auto& label : lineLabels_) {
            // `lineLabels_` owns the labels, not the box, so they leave the box before clear()
            // destroys them.
            lines_.remove(*label);
        }
        lineLabels_.clear();
        for (const std::string& line : text.lines) {
            auto label = std::make_unique<Gtk::Label>(line);
            centredWrapping(*label);
            spacedLines(*label);
            label->set_margin_top(12);
            lines_.pack_start(*label, Gtk::PACK_SHRINK);
            // The constructor's show_all() does not reach labels made later, so each one is shown
            // here.
            label->show();
            lineLabels_.push_back(std::move(label));
        }
    }
    button_.set_label(retry_.trying() ? kTryingAgainLabel : kTryAgainLabel);
    // A disabled button cannot be clicked, which keeps a second attempt from being started while
    // one runs.
    button_.set_sensitive(!retry_.trying());
}

bool DatabaseUpdateFailedScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Black goes down first and the children are drawn over it; the other way round it would cover
    // them.
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    return Gtk::Box::on_draw(cr);
}

}  // namespace kestrova::app
