#include "app/ui/insight_screens.h"

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/router/ui/screen_registry.h"
#include "design/widgets/kestrova_loader.h"
#include "features/insights/widgets/insight_ingest_screen.h"
#include "features/insights/widgets/insight_source_chip.h"
#include "features/insights/widgets/insight_sources_section.h"
#include "features/insights/widgets/twin_editor_screen.h"

namespace kestrova {

using app::showCustomSnackbar;
using app::SnackbarOptions;

insights::InsightsHost insightsHost(std::function<Gtk::Widget*()> frame,
                                    std::shared_ptr<platform::UrlLauncher> urls) {
    insights::InsightsHost host;
    host.urls = std::move(urls);
    host.openIngest = [](std::int64_t insightId) {
        appRouter().push(
            namedLocation("insight-ingest", {{"insightId", std::to_string(insightId)}}));
    };
    host.openTwin = [](std::int64_t insightId, std::int64_t sourceId) {
        appRouter().push(namedLocation(
            "insight-ingest-twin",
            {{"insightId", std::to_string(insightId)}, {"sourceId", std::to_string(sourceId)}}));
    };
    host.openNote = [](std::int64_t id) {
        appRouter().push("/edit-thought/" + std::to_string(id));
    };
    host.pop = [] {
        if (appRouter().canPop()) {
            appRouter().pop();
        } else {
            appRouter().go("/");
        }
    };
    // On the frame: the twin editor's messages outlive the screen that pops.
    host.toast = [frame](Gtk::Widget& context, const std::string& message, bool isError) {
        SnackbarOptions options;
        options.isError = isError;
        Gtk::Widget* layer = frame ? frame() : nullptr;
        showCustomSnackbar(layer != nullptr ? *layer : context, message, std::move(options));
    };
    host.loader = [](int size) -> std::unique_ptr<Gtk::Widget> {
        auto loader = std::make_unique<design::KestrovaLoader>(size);
        loader->set_size_request(size, size);
        return loader;
    };
    return host;
}

Gtk::Widget* insightSourceChip(ProviderContainer& container, std::int64_t insightId,
                               std::function<void()> open) {
    return insights::makeInsightSourceChip(container, insightId, std::move(open));
}

Gtk::Widget* insightSourcesSection(ProviderContainer& container, std::int64_t insightId,
                                   std::function<Gtk::Widget*()> frame,
                                   std::shared_ptr<platform::UrlLauncher> urls) {
    return Gtk::make_managed<insights::InsightSourcesSection>(
        container, insightId, insightsHost(std::move(frame), std::move(urls)));
}

void installInsightScreens(ProviderContainer& container, InsightScreensPorts ports) {
    auto shared = std::make_shared<InsightScreensPorts>(std::move(ports));
    appScreenRegistry().setFactory(
        ScreenKind::insightIngest,
        [&container, shared](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            const auto* args = std::get_if<InsightIngestArgs>(&context.entry.route.args);
            auto screen = std::make_unique<insights::InsightIngestScreen>(
                container, args ? args->insightId : 0, insightsHost(shared->frame, shared->urls));
            screen->show();
            return screen;
        });
    appScreenRegistry().setFactory(
        ScreenKind::twinEditor,
        [&container, shared](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            const auto* args = std::get_if<TwinEditorArgs>(&context.entry.route.args);
            auto host = insightsHost(shared->frame, shared->urls);
            host.embeddedEditor = shared->embeddedEditor;
            auto screen = std::make_unique<insights::TwinEditorScreen>(
                container, args ? args->insightId : 0, args ? args->sourceId : 0, std::move(host));
            screen->show();
            return screen;
        });
}

void removeInsightScreens() {
    appScreenRegistry().setFactory(ScreenKind::insightIngest, {});
    appScreenRegistry().setFactory(ScreenKind::twinEditor, {});
}

}  // namespace kestrova
