/*
 * Builds a scrolling page out of provider state and keeps no copy of the series or cards it shows.
 * The selected range, month, year and period live in the screen; its setters change one of them
 * and then call rebuild, which destroys the whole column and builds it again from fresh reads.
 * subscribe listens to the providers that match the current range and filter, and their
 * notifications are folded into one rebuild on the main loop's idle turn. Controls that sit inside
 * the column also put off their work to an idle turn, because the rebuild destroys them.
 */
#include "features/recaps/ui/recap_history_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/ui/recap_history_card_preview.h"
#include "features/recaps/ui/recap_history_charts.h"
#include "features/recaps/widgets/recap_style.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::recaps::ui {

namespace {

// The position in this array doubles as the dropdown's row number, and rebuild selects the row by
// casting the range to int. The order here must therefore match the numeric values of the enum, or
// the dropdown would show one range while the charts use another.
constexpr RecapWordTrendRange kRanges[] = {
    RecapWordTrendRange::past90Days, RecapWordTrendRange::eachMonth, RecapWordTrendRange::eachYear};

// Gives the pixel height of a finished chart. The stack chart is the taller one in each range: by
// month it gets 286 where the word chart gets 272.
int chartHeight(bool words, RecapWordTrendRange range) {
    switch (range) {
        case RecapWordTrendRange::past90Days:
            return words ? 232 : 248;
        case RecapWordTrendRange::eachMonth:
            return words ? 272 : 286;
        case RecapWordTrendRange::eachYear:
            return words ? 286 : 300;
    }
    return 232;
}

// The height is a minimum on the outer box, and the child floats in the middle of it, so a spinner
// or a message holds the space open.
Gtk::Widget* centred(Gtk::Widget* child, int height) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_size_request(-1, height);
    child->set_halign(Gtk::ALIGN_CENTER);
    child->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*child, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

Gtk::Widget* loader() {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(32, 32);
    spinner->start();
    return spinner;
}

// Returns a reference, either into `value` or to the shared empty vector, so the argument must
// outlive the result; rebuild passes named locals for that reason. An error counts as no values,
// even if the state still carries some.
template <typename T>
const std::vector<T>& valuesOr(const AsyncValue<std::vector<T>>& value) {
    static const std::vector<T> kNone;
    const auto* v = value.hasError() ? nullptr : value.valueOrNull();
    return v ? *v : kNone;
}

}  // namespace

// The order matters: rebuild reads the selected month and year and fills column_, so all three
// must be set before it runs. Subscribing comes first, so that a change arriving from then on
// queues another rebuild.
RecapHistoryScreen::RecapHistoryScreen(ProviderContainer& container, std::function<void()> back)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), back_(std::move(back)) {
    set_name("RecapHistoryScreen");
    const auto& s = recapScheme();
    const CivilDay today = container_.read(recapClockProvider).today();
    selectedMonth_ = today.firstOfMonth();
    selectedYear_ = today.year;
    styleWidget(*this, "background-image: linear-gradient(135deg, " +
                           cssColor(s.primaryContainer, 0.35) + ", " + cssColor(s.surface) + ", " +
                           cssColor(s.tertiaryContainer, 0.30) + ");");
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* backButton = Gtk::manage(new Gtk::Button());
    backButton->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    backButton->set_relief(Gtk::RELIEF_NONE);
    backButton->set_tooltip_text("Back");
    backButton->signal_clicked().connect([this] {
        if (back_) {
            back_();
        }
    });
    bar->pack_start(*backButton, Gtk::PACK_SHRINK);
    bar->pack_start(*makeRecapLabel("Recaps", TextWeight::bold, 1.2), Gtk::PACK_SHRINK);
    styleWidget(*bar, "padding: 6px 8px;");
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    styleWidget(*column_, "padding: 16px;");
    scroller->add(*column_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    subscribe();
    rebuild();
    // Read the series again once the screen is up, not the values kept from a last visit.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
        // alive_ is destroyed together with the screen, so a failed lock means `this` is gone and
        // must not be touched. The other idle callbacks in this class start with the same test.
        if (!alive.lock()) {
            return;
        }
        // Both series are invalidated for all three ranges, not just for the one on show, so a
        // later switch of range does not start from values of an earlier visit either.
        for (const auto range : kRanges) {
            container_.invalidate(recapGraphSeriesProvider(range));
            container_.invalidate(recapThoughtStackSeriesProvider(range));
        }
    });
    show_all();
}

RecapHistoryScreen::~RecapHistoryScreen() = default;

// selectedPeriod_ itself is left alone when its period is disabled: the list falls back to all
// periods, and the old choice takes effect again once that period is enabled.
std::optional<RecapPeriodType> RecapHistoryScreen::effectiveFilter() const {
    if (!selectedPeriod_) {
        return std::nullopt;
    }
    const auto enabled = container_.read(enabledRecapPeriodsProvider);
    return std::find(enabled.begin(), enabled.end(), *selectedPeriod_) != enabled.end()
               ? selectedPeriod_
               : std::nullopt;
}

// The series and card providers are keyed by the range and filter in force at the time of the
// call. A setter that changes either must call this again before rebuild, or the screen would go
// on listening to the old keys.
void RecapHistoryScreen::subscribe() {
    subscriptions_.clear();
    const auto again = [this](const auto&) {
        // Folds a burst of notifications into one rebuild: if both series and the cards change
        // before the loop is idle, the first queues the work and the other two return here.
        if (rebuildQueued_) {
            return;
        }
        rebuildQueued_ = true;
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
            if (alive.lock()) {
                // Cleared before the rebuild, so that a change reported while it runs can queue
                // the next one instead of being dropped.
                rebuildQueued_ = false;
                rebuild();
            }
        });
    };
    // Drops the exception it is given; rebuild finds out about a failed series or card list by
    // asking hasError() on the value it reads.
    const auto quiet = [](std::exception_ptr) {};
    subscriptions_.push_back(container_.listen(enabledRecapPeriodsProvider, again));
    subscriptions_.push_back(
        container_.listen(recapGraphSeriesProvider(trendRange_), again, false, quiet));
    subscriptions_.push_back(
        container_.listen(recapThoughtStackSeriesProvider(trendRange_), again, false, quiet));
    subscriptions_.push_back(
        container_.listen(recapCardsProvider(effectiveFilter()), again, false, quiet));
    try {
        subscriptions_.push_back(container_.listen(sensitive::sensitiveAccessProvider, again));
    } catch (...) {
        // No sensitive vault here: previews name no sensitive note.
    }
}

void RecapHistoryScreen::setTrendRange(RecapWordTrendRange range) {
    if (range == trendRange_) {
        return;
    }
    trendRange_ = range;
    subscribe();
    rebuild();
}

// Has no early return for an unchanged period, unlike the other setters. Clicking the chip that is
// already active has switched the toggle button off, and only the rebuild brings it back as
// active.
void RecapHistoryScreen::setSelectedPeriod(std::optional<RecapPeriodType> period) {
    selectedPeriod_ = period;
    subscribe();
    rebuild();
}

// Accepts any day of the month: 15 March 2024 is stored as 1 March 2024, and the selected year
// follows as 2024. The provider keys contain no month, so the subscriptions can stay.
void RecapHistoryScreen::pickMonth(CivilDay month) {
    const CivilDay first = month.firstOfMonth();
    if (first == selectedMonth_) {
        return;
    }
    selectedMonth_ = first;
    selectedYear_ = first.year;
    rebuild();
}

// Leaves selectedMonth_ as it is, so stepping through years does not lose the month picked
// earlier.
void RecapHistoryScreen::pickYear(int year) {
    if (year == selectedYear_) {
        return;
    }
    selectedYear_ = year;
    rebuild();
}

// Returns a titled section holding a chart, a spinner while there is no value yet, or an error
// text. It sets wordChart_ or stackChart_ only when a real chart is made, and relies on rebuild
// having reset both to null.
Gtk::Widget* RecapHistoryScreen::chartSection(bool words, const ChartBounds& bounds) {
    const std::string label(recapWordTrendRangeLabel(trendRange_));
    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    section->pack_start(
        *makeRecapLabel((words ? "Word count (" : "Database development (") + label + ")",
                        TextWeight::bold),
        Gtk::PACK_SHRINK);
    const int height = chartHeight(words, trendRange_);
    const auto failed = [&](bool error) -> Gtk::Widget* {
        // The word chart's placeholder is 232 whatever the range; the stack chart's keeps its own.
        const int placeholder = words ? 232 : height;
        return error ? centred(makeRecapLabel("Unable to load graph data", TextWeight::semiBold),
                               placeholder)
                     : centred(loader(), placeholder);
    };
    RecapChartInput input{trendRange_,
                          selectedMonth_,
                          selectedYear_,
                          bounds,
                          [this](CivilDay m) { pickMonth(m); },
                          [this](int y) { pickYear(y); }};
    Gtk::Widget* chart = nullptr;
    if (words) {
        const auto series = container_.read(recapGraphSeriesProvider(trendRange_));
        if (series.hasError() || !series.valueOrNull()) {
            chart = failed(series.hasError());
        } else {
            // The bars are computed from the members and `bounds`, never from `input`, because
            // `input` is moved in the same argument list and the order in which arguments are
            // evaluated is not fixed.
            wordChart_ =
                Gtk::manage(new RecapBarChart(wordChartBars(*series.valueOrNull(), trendRange_,
                                                            selectedMonth_, selectedYear_, bounds),
                                              RecapChartKind::words, std::move(input)));
            chart = wordChart_;
        }
    } else {
        const auto series = container_.read(recapThoughtStackSeriesProvider(trendRange_));
        if (series.hasError() || !series.valueOrNull()) {
            chart = failed(series.hasError());
        } else {
            stackChart_ =
                Gtk::manage(new RecapBarChart(stackChartBars(*series.valueOrNull(), trendRange_,
                                                             selectedMonth_, selectedYear_, bounds),
                                              RecapChartKind::stack, std::move(input)));
            chart = stackChart_;
        }
    }
    // `chart` is never null here, so a chart pointer that is still null cannot match a
    // placeholder. Placeholders keep the height given by centred: by month, the word section is
    // 232 high while loading and its chart 272.
    if (chart == wordChart_ || chart == stackChart_) {
        chart->set_size_request(-1, height);
    }
    section->pack_start(*chart, Gtk::PACK_SHRINK);
    return section;
}

void RecapHistoryScreen::rebuild() {
    for (auto* child : column_->get_children()) {
        gtk_widget_destroy(child->gobj());  // a managed child removed alone would stay alive
    }
    // These pointers referred to widgets destroyed just above, and the public getters hand them
    // out, so they must be reset before anything can read them.
    wordChart_ = nullptr;
    stackChart_ = nullptr;
    previews_.clear();
    const auto& s = recapScheme();
    column_->pack_start(*makeRecapLabel("Your Recap Archive", TextWeight::extraBold, 1.6),
                        Gtk::PACK_SHRINK);
    column_->pack_start(*makeRecapLabel("Colorful daily and monthly snapshots", TextWeight::normal,
                                        1.0, design::withOpacity(s.onSurface, 0.65)),
                        Gtk::PACK_SHRINK);

    auto* rangeRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    rangeRow->pack_start(*makeRecapLabel("Date range", TextWeight::bold), Gtk::PACK_EXPAND_WIDGET);
    auto* dropdown = Gtk::manage(new Gtk::ComboBoxText());
    dropdown->set_name("RecapTrendRange");
    for (const auto range : kRanges) {
        dropdown->append(std::string(recapWordTrendRangeLabel(range)));
    }
    dropdown->set_active(static_cast<int>(trendRange_));
    // Connected after set_active, so filling in the current range does not count as a choice by
    // the user.
    dropdown->signal_changed().connect([this, dropdown] {
        const int index = dropdown->get_active_row_number();
        // The row number is -1 when nothing is selected, which would index outside kRanges.
        if (index >= 0 && index < 3) {
            const auto range = kRanges[index];
            // Rebuilding destroys this dropdown, so it must not happen while the dropdown is still
            // emitting its signal. The range is captured by value because the widget may be gone
            // when the callback runs.
            Glib::signal_idle().connect_once([this, range, alive = std::weak_ptr<char>(alive_)] {
                if (alive.lock()) {
                    setTrendRange(range);
                }
            });
        }
    });
    rangeRow->pack_end(*dropdown, Gtk::PACK_SHRINK);
    column_->pack_start(*rangeRow, Gtk::PACK_SHRINK);

    const auto words = container_.read(recapGraphSeriesProvider(trendRange_));
    const auto stack = container_.read(recapThoughtStackSeriesProvider(trendRange_));
    // One set of bounds is computed from both series and given to both charts. A series that is
    // loading or has failed adds an empty list.
    const ChartBounds bounds = chartBoundsFor(valuesOr(words), valuesOr(stack));
    column_->pack_start(*chartSection(true, bounds), Gtk::PACK_SHRINK);
    column_->pack_start(*chartSection(false, bounds), Gtk::PACK_SHRINK);

    // The chips: "All", then each enabled period.
    const auto enabled = container_.read(enabledRecapPeriodsProvider);
    const auto filter = effectiveFilter();
    auto* chips = Gtk::manage(new Gtk::FlowBox());
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_row_spacing(8);
    chips->set_column_spacing(8);
    chips->set_max_children_per_line(8);
    const auto addChip = [&](const std::string& label, std::optional<RecapPeriodType> period) {
        auto* chip = Gtk::manage(new Gtk::ToggleButton(label));
        // Compares two optionals, so "All", whose period is empty, is active whenever no filter is
        // in force, including when the chosen period has been disabled.
        chip->set_active(filter == period);
        chip->set_halign(Gtk::ALIGN_START);
        // GTK emits "clicked" from set_active when the state changes. Connecting earlier would
        // make building the active chip queue a new rebuild, which would build the chip again,
        // without end.
        chip->signal_clicked().connect([this, period] {
            Glib::signal_idle().connect_once([this, period, alive = std::weak_ptr<char>(alive_)] {
                if (alive.lock()) {
                    setSelectedPeriod(period);
                }
            });
        });
        chips->add(*chip);
    };
    addChip("All", std::nullopt);
    for (const auto period : enabled) {
        addChip(std::string(recapPeriodLabel(period)), period);
    }
    column_->pack_start(*chips, Gtk::PACK_SHRINK);

    const auto cards = container_.read(recapCardsProvider(filter));
    listMessage_.clear();
    if (cards.hasError()) {
        // Stays as the text when the stored exception does not derive from std::exception.
        std::string what = "unknown error";
        try {
            std::rethrow_exception(cards.error());
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        listMessage_ = "Unable to load recaps: " + what;
    } else if (const auto* list = cards.valueOrNull()) {
        // Sensitive names stay hidden unless the provider can be read and says otherwise.
        bool reveal = false;
        try {
            reveal = !container_.read(sensitive::sensitiveAccessProvider).isHidden();
        } catch (...) {
        }
        // Stays null when the provider throws; the previews are still built and receive the null
        // pointer.
        std::shared_ptr<RecapRepository> repository;
        try {
            repository = container_.read(recapRepositoryProvider);
        } catch (...) {
        }
        auto* listBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        for (const auto& card : *list) {
            // Matters most under "All", where the filter names no period and so cannot keep out
            // cards of a disabled one.
            if (std::find(enabled.begin(), enabled.end(), card.periodType) == enabled.end()) {
                continue;
            }
            auto* preview =
                Gtk::manage(new RecapHistoryCardPreview(container_, card, repository, reveal));
            previews_.push_back(preview);
            listBox->pack_start(*preview, Gtk::PACK_SHRINK);
        }
        // Counts the cards that passed the check above, so a list holding only cards of disabled
        // periods also reads as empty.
        if (previews_.empty()) {
            listMessage_ = "No recaps yet";
        } else {
            column_->pack_start(*listBox, Gtk::PACK_SHRINK);
        }
    }
    // Neither an error nor a value means the cards are still loading. Otherwise either a message
    // is shown or the list has already been packed.
    if (!cards.hasError() && !cards.valueOrNull()) {
        column_->pack_start(*centred(loader(), 64), Gtk::PACK_SHRINK);
    } else if (!listMessage_.empty()) {
        auto* message = makeRecapLabel(listMessage_, TextWeight::semiBold);
        message->set_xalign(0.5);
        message->set_halign(Gtk::ALIGN_CENTER);
        column_->pack_start(*message, Gtk::PACK_SHRINK);
    }
    // GTK widgets start hidden, and the constructor's show_all only reaches the widgets of the
    // first build.
    column_->show_all();
}

}  // namespace kestrova::recaps::ui
