/*
 * Draws the page from three provider values: the search model's install state, its download policy
 * and the index status. A change in any of them schedules a full rebuild, which reads all three
 * again, so no widget is kept or updated in place. The buttons and the policy choice act only on
 * the notifiers, and their effect comes back to the page through the same listeners. The install
 * state decides which parts appear, down to the explanation alone when the model is unsupported.
 */
#include "features/settings_screen/ui/pages/search_settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "features/ai/embeddings/models/search_model_file.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "features/settings_screen/models/search_settings_texts.h"
#include "features/settings_screen/ui/shell/segmented_choice.h"
#include "features/settings_screen/ui/shell/settings_list.h"

namespace kestrova::settings {

namespace {

using embeddings::SearchModelInstallStatus;

// Wrapping matters here: a label that does not wrap asks for the full width of its text and would
// widen the page.
Gtk::Label* paragraph(const std::string& text, double opacity = 1.0) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_opacity(opacity);
    return label;
}

}  // namespace

SearchSettingsScreen::SearchSettingsScreen(std::shared_ptr<SettingsHost> host,
                                           std::function<void()> goToSettings)
    : SettingsPageFrame("Search", std::move(goToSettings)), host_(std::move(host)) {
    set_name(kName);
    ProviderContainer& c = *host_->container;
    // One generic lambda serves three providers with different value types. It ignores the value
    // it is given, because rebuild reads the current ones.
    auto schedule = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(c.listen(embeddings::searchModelInstallProvider, schedule));
    subscriptions_.push_back(c.listen(embeddings::searchModelDownloadPolicyProvider, schedule));
    subscriptions_.push_back(c.listen(retrieval::aiEmbeddingIndexStatusProvider, schedule));
    rebuild();
}

SearchSettingsScreen::~SearchSettingsScreen() {
    // A waiting idle slot captures this and must not run once the page is gone.
    pending_.disconnect();
}

// Puts the rebuild off until the loop is idle, so a click on Pause or Download that changes the
// state does not destroy the button inside its own signal. While a slot is waiting further calls
// do nothing, which folds a burst of progress changes into one rebuild.
void SearchSettingsScreen::scheduleRebuild() {
    if (!pending_.connected()) {
        pending_ = Glib::signal_idle().connect([this] {
            rebuild();
            return false;
        });
    }
}

void SearchSettingsScreen::rebuild() {
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    ProviderContainer& c = *host_->container;
    const embeddings::SearchModelFile model = embeddings::pinnedSearchModelFile();
    const auto state = c.read(embeddings::searchModelInstallProvider);
    body().pack_start(*makeSettingsHeading("How search works"), Gtk::PACK_SHRINK);
    body().pack_start(*paragraph(searchExplanation(state.status, model.displayName), 0.8),
                      Gtk::PACK_SHRINK);
    // Leaves before the status, index and policy parts, so this path needs its own show_all.
    if (state.status == SearchModelInstallStatus::unsupported) {
        body().show_all();
        return;
    }
    body().pack_start(*makeSettingsHeading("Search model"), Gtk::PACK_SHRINK);
    auto* status = paragraph(searchModelStatusLine(state));
    status->set_name("search-model-status");
    body().pack_start(*status, Gtk::PACK_SHRINK);
    const bool working = state.status == SearchModelInstallStatus::downloading ||
                         state.status == SearchModelInstallStatus::verifying ||
                         state.status == SearchModelInstallStatus::compiling;
    if (working) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        // The fraction is optional: 0.25 fills a quarter of the bar, while without one the bar
        // pulses because no share of the work is known.
        if (state.fraction) {
            bar->set_fraction(*state.fraction);
        } else {
            bar->pulse();
        }
        body().pack_start(*bar, Gtk::PACK_SHRINK);
    }
    // The two buttons exclude each other. Verifying and compiling show the bar but offer neither,
    // and a failed download uses the same button as one waiting for a network.
    if (state.status == SearchModelInstallStatus::waitingForNetwork ||
        state.status == SearchModelInstallStatus::failed) {
        auto* download = Gtk::make_managed<Gtk::Button>(downloadNowLabel(model.size));
        download->set_halign(Gtk::ALIGN_START);
        // The handler captures the container by reference and not the page, so the container has
        // to outlive the button.
        download->signal_clicked().connect([&c] {
            spawn(c.notifier(embeddings::searchModelInstallProvider)->downloadNow(),
                  "search model download");
        });
        body().pack_start(*download, Gtk::PACK_SHRINK);
    } else if (state.status == SearchModelInstallStatus::downloading) {
        auto* pause = Gtk::make_managed<Gtk::Button>("Pause");
        pause->set_relief(Gtk::RELIEF_NONE);
        pause->set_halign(Gtk::ALIGN_START);
        pause->signal_clicked().connect(
            [&c] { c.notifier(embeddings::searchModelInstallProvider)->pause(); });
        body().pack_start(*pause, Gtk::PACK_SHRINK);
    }
    const auto index = c.read(retrieval::aiEmbeddingIndexStatusProvider);
    // counts points into the local index, which therefore has to stay in scope while it is used.
    // The line is left out both when the status has no value and when searchIndexLine returns
    // none.
    if (const auto* counts = index.valueOrNull()) {
        if (const auto line = searchIndexLine(*counts)) {
            body().pack_start(*paragraph(*line, 0.8), Gtk::PACK_SHRINK);
        }
    }
    body().pack_start(*makeSettingsHeading("Download the search model"), Gtk::PACK_SHRINK);
    const auto policy = c.read(embeddings::searchModelDownloadPolicyProvider);
    // Index 1 is any network and 0 is Wi-Fi only, in both directions. The caption below uses the
    // policy read here, so after a change it is the scheduled rebuild that brings it up to date.
    auto* choice = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{{.label = "Wi-Fi only"}, {.label = "Any network"}},
        policy == embeddings::SearchModelDownloadPolicy::always ? 1 : 0, [&c](int index) {
            c.notifier(embeddings::searchModelDownloadPolicyProvider)
                ->set(index == 1 ? embeddings::SearchModelDownloadPolicy::always
                                 : embeddings::SearchModelDownloadPolicy::wifiOnly);
        });
    body().pack_start(*choice, Gtk::PACK_SHRINK);
    body().pack_start(*paragraph(searchPolicyCaption(policy, model.size), 0.8), Gtk::PACK_SHRINK);
    // Widgets added after the page was first shown stay hidden without this.
    body().show_all();
}

}  // namespace kestrova::settings
