/*
 * Turns install, index and placement states into the labels and numbers to be drawn. The functions
 * keep no state and depend on their arguments alone, so equal input gives an equal view. Where
 * there is nothing to show, they return a default view, which is invisible, or no value.
 */
#include "features/ai/embeddings/services/search_indicator_views.h"

#include <cmath>

namespace kestrova::embeddings {

SearchModelPillView searchModelPillView(const SearchModelInstallState& state, bool compact) {
    using S = SearchModelInstallStatus;
    // A fraction of 0.456 gives " · 46%"; without a fraction this is empty and the label stands
    // alone.
    const std::string pct =
        state.fraction
            ? " · " + std::to_string(static_cast<int>(std::lround(*state.fraction * 100))) + "%"
            : "";
    SearchModelPillView view;
    view.visible = true;
    switch (state.status) {
        case S::downloading:
            view.label = (compact ? "Search model" : "Downloading search model") + pct;
            view.ringFraction = state.fraction;
            break;
        // Carries neither percent nor ring fraction, even if the state has one, so the ring spins.
        case S::verifying:
            view.label = "Checking search model";
            break;
        case S::compiling:
            view.label = (compact ? "Search model" : "Installing search model") + pct;
            view.ringFraction = state.fraction;
            break;
        case S::failed:
            view.label = "Search model download failed";
            view.failed = true;
            break;
        // Returns a fresh view, because the one above is already marked visible. Waiting for the
        // network lands here too, so the pill is hidden then.
        default:
            return {};
    }
    view.tooltip = view.failed ? state.message.value_or("") + "\nOpen Search settings to retry."
                               : "Search finds notes by meaning once this finishes. Until then it "
                                 "uses note text.";
    return view;
}

EmbeddingActivityView embeddingActivityView(
    const std::optional<retrieval::AiEmbeddingIndexStatus>& status,
    SearchModelInstallStatus installStatus, const retrieval::AiRetrievalIndexRuntime& runtime) {
    if (!status || installStatus != SearchModelInstallStatus::installed) {
        return {};
    }
    const std::int64_t remaining = status->totalEntries - status->upToDateEntries;
    // Open jobs keep the mark visible by themselves: with 10 of 10 entries up to date and one job
    // running, it still shows. The test is for less than one, so more up-to-date entries than
    // total entries also count as done.
    if (remaining < 1 && status->pendingJobs + status->runningJobs < 1) {
        return {};
    }
    EmbeddingActivityView view;
    view.visible = true;
    view.percent = static_cast<int>(std::lround(status->fractionDone() * 100));
    view.text = "Building local memory · " + std::to_string(view.percent) + "% (" +
                std::to_string(status->upToDateEntries) + "/" +
                std::to_string(status->totalEntries) + ")\n" +
                std::string(retrieval::label(runtime.activity)) + " · model " +
                std::string(retrieval::label(runtime.modelState)) + " · " +
                std::to_string(runtime.embeddedThisSession) + " embedded this session";
    return view;
}

// Unlike the pill, this row has a text for waiting for the network, and it ignores the message in
// the state.
std::optional<std::string> modelRowValue(const SearchModelInstallState& state) {
    using S = SearchModelInstallStatus;
    const std::string pct =
        state.fraction
            ? " " + std::to_string(static_cast<int>(std::lround(*state.fraction * 100))) + "%"
            : "";
    switch (state.status) {
        case S::downloading:
            return "Downloading" + pct;
        case S::waitingForNetwork:
            return "Waiting for Wi-Fi";
        case S::verifying:
            return "Checking download";
        case S::compiling:
            return "Installing" + pct;
        case S::failed:
            return "Download failed";
        default:
            return std::nullopt;
    }
}

// A unit other than "ane", "gpu" or "cpu" reads "Unassigned".
std::string placementText(const SearchModelPlacement& placement) {
    const auto dominant = placement.dominant();
    if (!dominant) {
        return "Unknown";
    }
    const std::string& unit = dominant->first;
    const std::string name = unit == "ane"   ? "Neural Engine"
                             : unit == "gpu" ? "GPU"
                             : unit == "cpu" ? "CPU"
                                             : "Unassigned";
    // Rounded down, unlike the percentages above: a share of 0.997 reads 99%, so 100% appears only
    // for the whole.
    return name + " · " + std::to_string(static_cast<int>(std::floor(dominant->second * 100))) +
           "%";
}

// At t = 0.25 the sine is about 0.71 and the glow about 0.85. Callers must keep t within 0..1:
// beyond it the sine turns negative, and t = 1.5 gives 0.
double glowStrength(double t) {
    return (std::sin(M_PI * t) + 1.0) / 2.0;
}

}  // namespace kestrova::embeddings
