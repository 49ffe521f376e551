// Installs the insights screens ("/insight/:insightId/ingest" and its twin editor on
// "/insight/:insightId/ingest/:sourceId") in the screen registry, and makes the insights views
// the note editor shows (the source chip, the sources list), over the shell's router, toasts,
// loader and embedded editors.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/state/provider_container.h"
#include "features/insights/widgets/insights_host.h"

namespace kestrova {

struct InsightScreensPorts {
    // The toast layer (the frame); null before it exists.
    std::function<Gtk::Widget*()> frame;
    // An embedded editor bound to the twin editor's controller (no insight chip or sources list).
    // `sourcePane`: the source's pane (its menu removes the note from the insight's sources).
    std::function<std::unique_ptr<Gtk::Widget>(
        std::int64_t thoughtId, thought_editor::ThoughtEditorController*, bool sourcePane)>
        embeddedEditor;
    // Opens the web links in source titles; null without the plug-in.
    std::shared_ptr<platform::UrlLauncher> urls;
};

void installInsightScreens(ProviderContainer& container, InsightScreensPorts ports);
void removeInsightScreens();

// The shell's navigation, toasts and loader for the insights views.
insights::InsightsHost insightsHost(std::function<Gtk::Widget*()> frame,
                                    std::shared_ptr<platform::UrlLauncher> urls = nullptr);
// The note editor's insights views (managed widgets).
Gtk::Widget* insightSourceChip(ProviderContainer& container, std::int64_t insightId,
                               std::function<void()> open);
Gtk::Widget* insightSourcesSection(ProviderContainer& container, std::int64_t insightId,
                                   std::function<Gtk::Widget*()> frame,
                                   std::shared_ptr<platform::UrlLauncher> urls);

}  // namespace kestrova
