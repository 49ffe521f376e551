/*
 * Builds a recap card as a widget tree and shows it until the user closes it. showRecapCardSheet
 * chooses the presenter: a barrier over the window's own overlay when one is found, otherwise a
 * modal dialog that lives for as long as the coroutine waits. The RecapCardSheet constructor
 * stacks header, period body, hint and buttons in a scroller, over a surface painted by hand
 * before the children are drawn. Done, the corner button, a fling and a dismissal all end in the
 * close_ callback, so the sheet never destroys itself; the presenter does.
 */
#include "features/recaps/widgets/recap_card_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/dialog_response.h"
#include "features/recaps/models/recap_chart_geometry.h"
#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/widgets/recap_card_bodies.h"
#include "features/recaps/widgets/recap_sheet_barrier.h"
#include "features/recaps/widgets/recap_style.h"
#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova::recaps::ui {

namespace {

Gtk::Widget* headerTitle(const RecapCardModel& card) {
    const auto& s = recapScheme();
    const auto accent = periodAccentColor(card.periodType);
    const auto header = recapSheetHeader(card);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* pill = makeRecapLabel(header.pill, TextWeight::extraBold, 0.8, accent);
    // Start alignment lets the pill shrink to its text; filling the column would stretch its
    // tinted background across the card.
    pill->set_halign(Gtk::ALIGN_START);
    pill->set_line_wrap(false);
    styleWidget(*pill, "letter-spacing: 1.1px; font-weight: 800; font-size: 80%; color: " +
                           cssColor(accent) + "; padding: 4px 10px; border-radius: 999px;" +
                           "background-color: " + cssColor(accent, 0.18) + "; border: 1px solid " +
                           cssColor(accent, 0.34) + ";");
    box->pack_start(*pill, Gtk::PACK_SHRINK);
    auto* title = makeRecapLabel(header.title, TextWeight::extraBold, 1.5);
    title->set_margin_top(6);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*makeRecapLabel(header.subtitle, TextWeight::semiBold, 1.0,
                                    design::withOpacity(s.onSurface, 0.70)),
                    Gtk::PACK_SHRINK);
    return box;
}

// Read by both cardCss and paintCardSurface, so the CSS border and the painted clip follow the
// same curve. A radius changed in only one of them would leave the surface poking out of the
// border or falling short of it.
int cardRadius(const RecapCardModel& card) {
    return card.periodType == RecapPeriodType::month ? 30
           : card.periodType == RecapPeriodType::day ? 28
                                                     : 24;
}

// Decides two things at once: the CSS box shadow and the pair of decorative circles in
// paintCardSurface. Week and year cards get neither.
bool castsShadow(const RecapCardModel& card) {
    return card.periodType == RecapPeriodType::day || card.periodType == RecapPeriodType::month;
}

// The border and shadow; the surface itself is painted by paintCardSurface.
std::string cardCss(const RecapCardModel& card) {
    const auto& s = recapScheme();
    return "border-radius: " + std::to_string(cardRadius(card)) + "px; border: 1px solid " +
           cssColor(s.outlineVariant, 0.5) + ";" +
           (castsShadow(card) ? " box-shadow: 0 6px 18px rgba(0, 0, 0, 0.16);" : "");
}

// The glass surface under the content: GTK cannot blur what lies behind a widget, so a
// translucent frost of the surface colour stands in for the backdrop blur; over it the surface
// and its diagonal tint, then (day and month cards) the two faint circles, partly outside the
// card and clipped by its corners.
void paintCardSurface(const Cairo::RefPtr<Cairo::Context>& cr, const RecapCardModel& card, double w,
                      double h) {
    const auto& s = recapScheme();
    // The rounded clip holds until the matching restore(). Without that pair it would also cut off
    // the border and children, which are drawn on the same context afterwards.
    cr->save();
    design::cairo::roundedRect(cr, 0, 0, w, h, cardRadius(card));
    cr->clip();
    design::cairo::setColor(cr, design::withOpacity(s.surface, kRecapFrostOpacity));
    cr->paint();
    // Painted over the frost, so the two coats multiply: a day card lets through 3% of what the
    // frost left visible, the other cards 6%.
    design::cairo::setColor(
        cr, design::withOpacity(s.surface, card.periodType == RecapPeriodType::day ? 0.97 : 0.94));
    cr->paint();
    auto tint = Cairo::LinearGradient::create(0, 0, w, h);
    const auto stop = [&](double at, design::Argb color, double opacity) {
        const design::Argb c = design::withOpacity(color, opacity);
        tint->add_color_stop_rgba(at, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                                  design::blueOf(c) / 255.0, design::alphaOf(c) / 255.0);
    };
    stop(0, s.primary, 0.10);
    // The middle stop exists for month cards only; the others blend straight from the first colour
    // to the last along the diagonal.
    if (card.periodType == RecapPeriodType::month) {
        stop(0.5, s.secondary, 0.06);
    }
    stop(1, s.tertiaryOrSecondary(), 0.10);
    cr->set_source(tint);
    cr->paint();
    if (castsShadow(card)) {
        // These are diameters, halved in the arc calls below.
        const double large = card.periodType == RecapPeriodType::month ? 240 : 180;
        const double small = card.periodType == RecapPeriodType::month ? 150 : 110;
        design::cairo::setColor(cr, design::withOpacity(s.tertiaryOrSecondary(), 0.07));
        // For a month card the centre lies 52.8 px in from the right edge and 28.8 px down, with
        // radius 120, so the circle runs 67.2 px past the right edge and 91.2 px above the top.
        // The clip trims both.
        cr->arc(w - large * 0.22, large * 0.12, large / 2, 0, 2 * M_PI);
        cr->fill();
        design::cairo::setColor(cr, design::withOpacity(s.primary, 0.06));
        // The counterpart in the bottom left corner: on a month card the centre is at x = 27 and
        // 24 px above the bottom with radius 75, so 48 px fall outside on the left and 51 px
        // below.
        cr->arc(small * 0.18, h - small * 0.16, small / 2, 0, 2 * M_PI);
        cr->fill();
    }
    cr->restore();
}

}  // namespace

// The container is kept by reference and must outlive the sheet. `close` is called without a check
// for empty and from inside the sheet's own signal handlers, so a presenter has to put off
// destroying the sheet until the handler has returned.
RecapCardSheet::RecapCardSheet(ProviderContainer& container, RecapCardModel card,
                               RecapCardSheetOptions options, std::function<void()> close)
    : container_(container), card_(std::move(card)), options_(options), close_(std::move(close)) {
    set_name("RecapCardSheet");
    const auto& s = recapScheme();
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    auto* surface = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    styleWidget(*surface, cardCss(card_));
    surface->set_app_paintable(true);
    // The trailing false connects this ahead of the default draw handler. Connected after it, the
    // surface would be painted over the content. The size is read on each draw, so the painting
    // follows every resize.
    surface->signal_draw().connect(
        [this, surface](const Cairo::RefPtr<Cairo::Context>& cr) {
            paintCardSurface(cr, card_, surface->get_allocated_width(),
                             surface->get_allocated_height());
            return false;  // the border and the content follow
        },
        false);
    surface->set_margin_start(12);
    surface->set_margin_end(12);
    surface->set_margin_top(12);
    surface->set_margin_bottom(12);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // With horizontal scrolling off, the content has to fit the width and long labels wrap.
    // Passing on the natural height lets a short card take the room it needs instead of collapsing
    // to the scroller's small minimum.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    styleWidget(*content, "padding: 18px;");
    content->pack_start(*headerTitle(card_), Gtk::PACK_SHRINK);

    std::shared_ptr<RecapRepository> repository;
    try {
        repository = container_.read(recapRepositoryProvider);
    } catch (...) {
        // No database: the highlight names keep their placeholders.
    }
    // The 800 is a fallback that only a positive option replaces: a windowHeight of 0 leaves 800,
    // one of 1000 gives 1000.
    RecapBodyInput input{card_, repository, options_.revealSensitive, 800};
    if (options_.windowHeight > 0) {
        input.windowHeight = options_.windowHeight;
    }
    // Every type other than day and month ends up in makePeriodBody, so a new period type would
    // silently get that body too.
    Gtk::Widget* body = card_.periodType == RecapPeriodType::day     ? makeDayBody(input)
                        : card_.periodType == RecapPeriodType::month ? makeMonthBody(input)
                                                                     : makePeriodBody(input);
    content->pack_start(*body, Gtk::PACK_SHRINK);
    historyHint_ = makeRecapLabel("Find all your recaps in Settings → Recaps.", TextWeight::bold,
                                  0.85, design::withOpacity(s.onSurface, 0.78));
    // Keeps the show_all() at the end of the constructor from revealing the hint; showHint alone
    // decides its visibility.
    historyHint_->set_no_show_all(true);
    content->pack_start(*historyHint_, Gtk::PACK_SHRINK);
    // The Settings row the hint names is there only with Labs Recaps on; the badges offer cards
    // without it.
    const auto showHint = [this] {
        const auto prefs = container_.read(settings::userPreferencesProvider);
        const auto* p = prefs.valueOrNull();
        historyHint_->set_visible(p != nullptr && p->labsRecaps);
    };
    // The subscription is held in a member because the listener uses `this` and must not outlast
    // the sheet. The direct call after it sets the first state without waiting for a preference to
    // change.
    preferences_ = container_.listen(settings::userPreferencesProvider,
                                     [showHint](const auto&) { showHint(); });
    showHint();

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    const bool month = card_.periodType == RecapPeriodType::month;
    const bool day = card_.periodType == RecapPeriodType::day;
    // Each option counts only for its own period, so a week or year card never gets this button.
    // When it is not built, dismiss_ stays null and dismissButton() returns null; callers have to
    // check.
    if ((month && options_.showMonthlyDismissButton) || (day && options_.showDailyDismissButton)) {
        dismiss_ = Gtk::manage(new Gtk::Button(month ? "Dismiss month icon" : "Dismiss day icon"));
        dismiss_->set_relief(Gtk::RELIEF_NONE);
        dismiss_->signal_clicked().connect(
            [this, month] { spawn(dismissAndClose(month), "recap badge dismiss"); });
        actions->pack_start(*dismiss_, Gtk::PACK_SHRINK);
    }
    done_ = Gtk::manage(new Gtk::Button("Done"));
    done_->get_style_context()->add_class("suggested-action");
    done_->signal_clicked().connect([this] { close_(); });
    // Packed from the end, so Done keeps its place at the trailing edge with or without a dismiss
    // button.
    actions->pack_end(*done_, Gtk::PACK_SHRINK);
    content->pack_start(*actions, Gtk::PACK_SHRINK);

    scroller->add(*content);
    surface->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    overlay->add(*surface);

    // Lies in the overlay and not in the scroller, so it stays in its corner while the content
    // scrolls. Its margins of 20 are the surface's 12 plus 8 px inside the card.
    closeButton_ = Gtk::manage(new Gtk::Button());
    closeButton_->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    closeButton_->set_relief(Gtk::RELIEF_NONE);
    closeButton_->set_tooltip_text("Close recap");
    closeButton_->set_halign(Gtk::ALIGN_END);
    closeButton_->set_valign(Gtk::ALIGN_START);
    closeButton_->set_margin_top(20);
    closeButton_->set_margin_end(20);
    styleWidget(*closeButton_, "padding: 6px; color: " + cssColor(s.onSurface, 0.42) + ";");
    closeButton_->signal_clicked().connect([this] { close_(); });
    overlay->add_overlay(*closeButton_);
    add(*overlay);

    // A fling closes the sheet: the press and release times give the drag's speed.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    // Both handlers return false, so presses and releases carry on to their other handlers. Root
    // coordinates are used because they do not depend on which window the event was reported for.
    signal_button_press_event().connect(
        [this](GdkEventButton* e) {
            pressX_ = e->x_root;
            pressY_ = e->y_root;
            pressTime_ = e->time;
            return false;
        },
        false);
    signal_button_release_event().connect(
        [this](GdkEventButton* e) {
            // Event times are in milliseconds. The minimum of 1 avoids dividing by zero when both
            // events carry the same time, and the unsigned subtraction still gives the right gap
            // when the 32-bit clock wraps. A drag of 120 px in 200 ms gives 600 px/s.
            const double seconds = std::max<guint32>(e->time - pressTime_, 1) / 1000.0;
            onDragReleased((e->x_root - pressX_) / seconds, (e->y_root - pressY_) / seconds);
            return false;
        },
        false);
    show_all();
}

RecapCardSheet::~RecapCardSheet() = default;

// The first check only sorts out presses that did not move: a single pixel in 200 ms is already 5
// px/s and passes it. Whether a movement is quick enough to close the sheet is left to
// flingCloses.
void RecapCardSheet::onDragReleased(double velocityX, double velocityY) {
    // A click is no drag, however short it was.
    if (std::abs(velocityX) < 1 && std::abs(velocityY) < 1) {
        return;
    }
    if (flingCloses(velocityX, velocityY)) {
        close_();
    }
}

Task<void> RecapCardSheet::dismissAndClose(bool month) {
    const auto alive = guard_.token();
    // The start day identifies the dismissed card, so a dismissal covers one day or one month and
    // not the whole kind. RecapHeaderIndicators watches its flags under the same key.
    const std::string key = card_.periodStartDay;
    ProviderContainer& container = container_;
    if (month) {
        container.read(recapMonthlyIndicatorDismissControllerProvider)->dismiss(key);
    } else {
        container.read(recapDailyIndicatorDismissControllerProvider)->dismiss(key);
    }
    if (!alive) {
        co_return;
    }
    container.invalidate(month ? recapMonthIndicatorDismissedProvider(key)
                               : recapDayIndicatorDismissedProvider(key));
    close_();
}

Task<void> showRecapCardSheet(Gtk::Widget& context, ProviderContainer& container,
                              RecapCardModel card, RecapCardSheetOptions options) {
    if (Gtk::Overlay* host = RecapSheetBarrier::hostFor(context)) {
        auto* barrier =
            Gtk::manage(new RecapSheetBarrier(*host, container, std::move(card), options));
        co_await barrier->closed();
        co_return;
    }
    // If the toplevel is no window, parent is null: the size falls back to 1280 by 800, and the
    // dialog gets neither a transient parent nor a position.
    auto* parent = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    const double width = parent ? parent->get_width() : 1280;
    const double height = parent ? parent->get_height() : 800;
    if (options.windowHeight <= 0) {
        options.windowHeight = height;
    }
    // Has to come before the card is moved into the sheet below, as it still reads the period
    // type.
    const auto frame = recapSheetFrame(card.periodType == RecapPeriodType::day, width, height);
    auto dialog = std::make_unique<Gtk::Dialog>();
    dialog->set_name("RecapCardDialog");
    dialog->set_modal(true);
    dialog->set_decorated(false);
    if (parent) {
        dialog->set_transient_for(*parent);
    }
    const double sideInset = frame.dialog ? 16 : 0;
    // With a maxWidth of 560 and an inset of 16, a window 1000 px wide gives 560, and one 500 px
    // wide gives 468. A maxWidth of 0 or less means the full window width.
    const int dialogWidth = static_cast<int>(
        frame.maxWidth > 0 ? std::min(frame.maxWidth, width - 2 * sideInset) : width);
    dialog->set_default_size(dialogWidth, static_cast<int>(frame.minHeight));
    dialog->set_size_request(dialogWidth, static_cast<int>(frame.minHeight));
    styleWidget(*dialog, "background-color: transparent;");
    Gtk::Dialog* raw = dialog.get();
    // A lifetime token whose value is never read. It is declared after the dialog and so destroyed
    // before it; an idle callback that runs later finds the weak pointer expired and leaves `raw`
    // alone. Swapping the two declarations would lose that order.
    auto closing = std::make_shared<char>();
    auto* sheet = Gtk::manage(new RecapCardSheet(container, std::move(card), options,
                                                 [raw, alive = std::weak_ptr<char>(closing)] {
                                                     // Not from inside the sheet's own handler:
                                                     // the answer destroys the sheet.
                                                     Glib::signal_idle().connect_once([raw, alive] {
                                                         if (alive.lock()) {
                                                             raw->response(Gtk::RESPONSE_CLOSE);
                                                         }
                                                     });
                                                 }));
    dialog->get_content_area()->pack_start(*sheet, Gtk::PACK_EXPAND_WIDGET);
    if (parent) {
        // At the bottom centre of the window, above its lower edge.
        int px = 0, py = 0;
        parent->get_position(px, py);
        // A window at x = 100 that is 1000 px wide puts a 560 px dialog at x = 320. The vertical
        // place is worked out from minHeight, not from the height the dialog finally takes.
        dialog->move(px + static_cast<int>((width - dialogWidth) / 2),
                     py + static_cast<int>(height - frame.minHeight - frame.bottomInset));
    }
    // The suspended coroutine owns the dialog through the unique_ptr, so it stays alive until a
    // response arrives and is destroyed, sheet included, on return.
    co_await design::dialogResponse(raw);
}

}  // namespace kestrova::recaps::ui
