/*
 * Draws the cloud usage part of the hub from a sign-in flag and a UsageView. show() picks either a
 * single explaining row or the full panel, and both paths start with clear(), so each call
 * replaces the whole content. The section fetches nothing itself: a click on the failed row calls
 * retry_, and the outcome comes back through another show().
 */
#include "features/settings_screen/data_hub/ui/cloud_usage_section.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/levelbar.h>

#include "features/settings_screen/data_hub/logic/hub_texts.h"
#include "features/settings_screen/data_hub/ui/hub_widgets.h"

namespace kestrova::settings_data {
namespace {

// Adds one titled usage line, its description and a bar to the panel. Reaching the quota overrides
// the colour passed in, so Files goes from orange to red and Notes & data from plain to red.
void breakdownRow(Gtk::Box& panel, const std::string& icon, const std::string& title,
                  const std::string& description, std::int64_t used, std::int64_t quota,
                  HubAccent color, const std::string& usageText, const std::string& percent) {
    const bool atLimit = usageAtLimit(used, quota);
    const HubAccent accent = atLimit ? HubAccent::red : color;
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    auto* name = Gtk::make_managed<Gtk::Label>(title);
    name->get_style_context()->add_class("hub-row-title");
    auto* figures = Gtk::make_managed<Gtk::Label>(usageText);
    figures->get_style_context()->add_class("hub-row-title");
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{image, figures}) {
        if (accent == HubAccent::red) {
            w->get_style_context()->add_class("hub-red");
        } else if (accent == HubAccent::orange) {
            w->get_style_context()->add_class("hub-orange");
        }
    }
    line->pack_start(*image, Gtk::PACK_SHRINK);
    line->pack_start(*name, Gtk::PACK_SHRINK);
    // An empty percent gets no label at all. pack_end fills from the end edge inwards, so the
    // percent, packed first, sits outside the figures.
    if (!percent.empty()) {
        auto* p = Gtk::make_managed<Gtk::Label>(percent);
        p->get_style_context()->add_class("dim-label");
        line->pack_end(*p, Gtk::PACK_SHRINK);
    }
    line->pack_end(*figures, Gtk::PACK_SHRINK);
    panel.pack_start(*line, Gtk::PACK_SHRINK);
    auto* about = Gtk::make_managed<Gtk::Label>(description);
    about->set_xalign(0);
    about->set_line_wrap(true);
    about->get_style_context()->add_class("dim-label");
    panel.pack_start(*about, Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<Gtk::LevelBar>();
    bar->set_min_value(0);
    // The scale runs from 0 to 1 to take a fraction: 0.25 fills a quarter of the bar.
    bar->set_max_value(1);
    bar->set_value(usageFillFraction(used, quota));
    bar->get_style_context()->add_class("hub-bar");
    panel.pack_start(*bar, Gtk::PACK_SHRINK);
}

}  // namespace

CloudUsageSection::CloudUsageSection(std::function<void()> retry,
                                     std::function<void(const std::string&, bool)> toast)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), retry_(std::move(retry)), toast_(std::move(toast)) {
    ensureHubStyles();
}

// Empties the box and resets what described the old content: row_ pointed into a removed child,
// and fullNotice_ belonged to the old panel. Callers must therefore set either one after this
// call. headline_ is left alone, as both callers set it next.
void CloudUsageSection::clear() {
    for (Gtk::Widget* child : get_children()) {
        remove(*child);  // managed: removing it from the box destroys it
    }
    row_ = nullptr;
    fullNotice_.clear();
}

void CloudUsageSection::showRow(const std::string& icon, const std::string& title,
                                const std::string& subtitle, bool red,
                                std::function<void()> onPressed) {
    clear();
    headline_ = title;
    auto* section = Gtk::make_managed<HubSection>("Cloud Usage");
    row_ = &section->addRow(icon, title, subtitle, red ? HubAccent::red : HubAccent::none,
                            std::move(onPressed));
    pack_start(*section, Gtk::PACK_SHRINK);
    show_all_children();
}

// The order of the tests matters. Signed out wins over any snapshot, and a snapshot wins over the
// phase, so figures that come with a loading or failed phase still show the panel. The default
// view, loading without a snapshot, gives "Loading usage" to a signed-in user.
void CloudUsageSection::show(bool signedIn, const UsageView& usage) {
    if (!signedIn) {
        showRow("weather-overcast-symbolic", "Sign in required",
                "Sign in to view your cloud usage and quota", false,
                [this] { toast_("Sign in to cloud sync to view usage details.", true); });
    } else if (usage.phase == UsageView::Phase::loading && !usage.snapshot) {
        showRow("content-loading-symbolic", "Loading usage", "", false, {});
    } else if (usage.phase == UsageView::Phase::failed && !usage.snapshot) {
        showRow("dialog-error-symbolic", "Unable to load usage",
                "Couldn't fetch cloud usage. Click to retry.", true, [this] { retry_(); });
    } else if (!usage.snapshot) {
        showRow("emblem-synchronizing-symbolic", "No usage data",
                "Sync once to populate usage metrics", false, {});
    } else {
        showPanel(*usage.snapshot);
    }
}

void CloudUsageSection::showPanel(const cloud_sync::SyncUsageSnapshotSummary& s) {
    clear();
    headline_ = "CLOUD USAGE";
    auto* heading = Gtk::make_managed<Gtk::Label>("C L O U D   U S A G E");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("hub-section-title");
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    panel->get_style_context()->add_class("hub-panel");
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    items->pack_start(
        *Gtk::make_managed<Gtk::Label>("Synced items: " + std::to_string(s.rowsCount)),
        Gtk::PACK_SHRINK);
    auto* info = Gtk::make_managed<Gtk::Image>();
    info->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_MENU);
    info->set_tooltip_text(
        "Includes synced notes, folders, custom themes, and other synced item types.");
    items->pack_start(*info, Gtk::PACK_SHRINK);
    panel->pack_start(*items, Gtk::PACK_SHRINK);
    // An empty percent label stays empty instead of becoming a lone percent sign; a label of 42 is
    // shown as 42%.
    breakdownRow(*panel, "emblem-synchronizing-symbolic", "Notes & data",
                 "Encrypted synced notes, settings, themes, folders, and metadata.", s.rowBytes,
                 s.rowQuotaBytes, HubAccent::none, s.notesUsageLabel(),
                 s.notesPercentLabel().empty() ? "" : s.notesPercentLabel() + "%");
    breakdownRow(*panel, "image-x-generic-symbolic", "Files", "Encrypted media.", s.fileBytes,
                 s.fileQuotaBytes, HubAccent::orange, s.filesUsageLabel(),
                 s.filesPercentLabel().empty() ? "" : s.filesPercentLabel() + "%");
    // The limits are tested with the same usageAtLimit() as the rows, so the notice and the red
    // colouring rest on the same figures. Without a beginning, fullNotice_ stays empty from
    // clear().
    if (const auto beginning = storageFullBeginning(usageAtLimit(s.rowBytes, s.rowQuotaBytes),
                                                    usageAtLimit(s.fileBytes, s.fileQuotaBytes))) {
        fullNotice_ = *beginning + " stay on this device until you free space.";
        tintedBox(*panel, HubAccent::red, fullNotice_);
    }
    pack_start(*panel, Gtk::PACK_SHRINK);
    show_all_children();
}

}  // namespace kestrova::settings_data
