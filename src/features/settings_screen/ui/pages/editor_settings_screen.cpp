/*
 * Builds one card of inline calculator controls from the current settings value and replaces it
 * with a new card when the provider reports a change. A user's change goes from the control's
 * callback through the controller's setter into runSettingWrite; no control is updated by hand,
 * since the listener then asks for a rebuild that reads the value again. That rebuild waits for
 * the main loop to go idle, so the control that raised the change has finished its signal before
 * it is removed. The widget pointers are shared between rebuild and the header's accessors and
 * hold only until the next rebuild.
 */
#include "features/settings_screen/ui/pages/editor_settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/ui/shell/segmented_choice.h"
#include "features/settings_screen/ui/shell/setting_writes.h"
#include "features/settings_screen/ui/shell/settings_list.h"

namespace kestrova::settings {

namespace {

constexpr int kCardMaxWidth = 900;

using calculator::InlineCalculatorAngleMode;
using calculator::InlineCalculatorMode;
using calculator::InlineCalculatorShiftEnterMode;

// Gives a mode's position in the segment row: off is 0, suggest 1, insert 2. The same order is
// written out twice more in rebuild, in the segment list and in the array that turns an index back
// into a mode, so a new or moved mode has to change all three together.
int modeIndex(InlineCalculatorMode mode) {
    switch (mode) {
        case InlineCalculatorMode::off:
            return 0;
        case InlineCalculatorMode::suggest:
            return 1;
        case InlineCalculatorMode::insert:
            break;
    }
    return 2;
}

}  // namespace

EditorSettingsScreen::EditorSettingsScreen(std::shared_ptr<SettingsHost> host,
                                           std::function<void()> goToSettings)
    : SettingsPageFrame("Editor", std::move(goToSettings), kCardMaxWidth), host_(std::move(host)) {
    set_name(kName);
    subscriptions_.push_back(
        host_->container->listen(editorInlineCalculatorSettingsProvider, [this](const auto&) {
            // A control's own change rebuilds the card: never inside its signal.
            if (!pending_.connected()) {
                // Returning false makes the slot run once and disconnects pending_, so a later
                // notification can schedule again. Three changes that arrive before the loop goes
                // idle give one rebuild.
                pending_ = Glib::signal_idle().connect([this] {
                    rebuild();
                    return false;
                });
            }
        }));
    // Runs at once and not through the idle slot, because the accessors dereference pointers that
    // stay null until the first rebuild.
    rebuild();
}

EditorSettingsScreen::~EditorSettingsScreen() {
    // The idle slot captures this; one still waiting would call rebuild on a destroyed page.
    pending_.disconnect();
}

void EditorSettingsScreen::rebuild() {
    // get_children returns its own vector, so removing inside the loop does not disturb it. The
    // old managed controls go with the card, which ends any reference taken earlier from
    // modeChoice() and the other accessors.
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    ProviderContainer& c = *host_->container;
    const auto value = c.read(editorInlineCalculatorSettingsProvider);
    const calculator::InlineCalculatorSettings s =
        value.hasValue() ? value.value() : calculator::InlineCalculatorSettings{};
    // Only a first load disables the controls; a failed one leaves the defaults editable.
    const bool enabled = value.hasValue() || value.hasError();
    const auto host = host_;
    // Looks the notifier up at each change instead of holding the one found at build time. The
    // callbacks capture this lambda and the host, not the page.
    auto controller = [&c] { return c.notifier(editorInlineCalculatorSettingsProvider); };

    auto* card = Gtk::make_managed<SettingsCard>(12, 0.14);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->set_margin_top(20);
    column->set_margin_bottom(20);
    card->add(*column);
    column->pack_start(*makeSettingsHeading("Inline Calculator"), Gtk::PACK_SHRINK);

    mode_ = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{
            {.label = "Off", .iconName = "action-unavailable-symbolic"},
            {.label = "Suggest", .iconName = "dialog-information-symbolic"},
            {.label = "Insert", .iconName = "starred-symbolic"},
        },
        modeIndex(s.mode), [host, controller](int index) {
            // The inverse of modeIndex: index 2 gives insert, which modeIndex turns back into 2 on
            // the next rebuild.
            const InlineCalculatorMode modes[] = {InlineCalculatorMode::off,
                                                  InlineCalculatorMode::suggest,
                                                  InlineCalculatorMode::insert};
            runSettingWrite(host, controller()->setMode(modes[index]));
        });
    // With two segments a comparison replaces the table: 1 is radians and anything else degrees,
    // both when showing the value and when storing it.
    angle_ = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{{.label = "Degrees"}, {.label = "Radians"}},
        s.angleMode == InlineCalculatorAngleMode::radians ? 1 : 0, [host, controller](int index) {
            runSettingWrite(
                host, controller()->setAngleMode(index == 1 ? InlineCalculatorAngleMode::radians
                                                            : InlineCalculatorAngleMode::degrees));
        });
    shiftEnter_ = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{{.label = "Append (= x)"}, {.label = "Replace (x)"}},
        s.shiftEnterMode == InlineCalculatorShiftEnterMode::replace ? 1 : 0,
        [host, controller](int index) {
            runSettingWrite(host, controller()->setShiftEnterMode(
                                      index == 1 ? InlineCalculatorShiftEnterMode::replace
                                                 : InlineCalculatorShiftEnterMode::append));
        });
    column->pack_start(*mode_, Gtk::PACK_SHRINK);
    column->pack_start(*angle_, Gtk::PACK_SHRINK);
    column->pack_start(*makeSettingsHeading("Shift+Enter behavior", true), Gtk::PACK_SHRINK);
    column->pack_start(*shiftEnter_, Gtk::PACK_SHRINK);
    auto* hint = Gtk::make_managed<Gtk::Label>();
    hint->set_markup("<small>Default: <b>2 + 2 = 4</b></small>");
    hint->set_xalign(0);
    hint->set_opacity(0.75);
    column->pack_start(*hint, Gtk::PACK_SHRINK);
    units_ = Gtk::make_managed<SettingsSwitchRow>(
        "Enable unit conversion",
        "Supports natural-language conversions like “50 ounces in pounds”.", s.enableUnitConversion,
        [host, controller](bool on) {
            runSettingWrite(host, controller()->setEnableUnitConversion(on));
        },
        "view-paged-symbolic");
    currency_ = Gtk::make_managed<SettingsSwitchRow>(
        "Enable currency conversion", "Uses offline cached rates when live data is unavailable.",
        s.enableCurrencyConversion,
        [host, controller](bool on) {
            runSettingWrite(host, controller()->setEnableCurrencyConversion(on));
        },
        "view-refresh-symbolic");
    // The column's margins already inset its content by 20 pixels, so the rows drop their own side
    // margins to line up with the headings.
    for (SettingsSwitchRow* row : {units_, currency_}) {
        row->set_margin_start(0);
        row->set_margin_end(0);
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    // For the two switch rows the inner control is disabled, not the row itself. The list's type
    // is spelled out because the elements are pointers to different classes and could not be
    // deduced.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
             mode_, angle_, shiftEnter_, &units_->control(), &currency_->control()}) {
        control->set_sensitive(enabled);
    }
    body().pack_start(*card, Gtk::PACK_SHRINK);
    // GTK 3 widgets start hidden, so a card built after the page is on screen needs this call to
    // appear.
    body().show_all();
}

}  // namespace kestrova::settings
