// The application frame's place in the app: the finder around the router's pages, the layers over
// them (the privacy cover, the sync glow and first-sync banner, the festive companions, the
// finders' sheets) and the performance layer that follows its switch.
#include "app/debug_flags.h"
#include "app/frame/ui/app_frame.h"
#include "app/router/app_router.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "app/ui/debug_performance_overlay.h"
#include "app/ui/festive_wiring.h"
#include "app/ui/finder_screen_ports.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "features/cloud_sync/account/widgets/first_sync_progress_banner.h"
#include "features/cloud_sync/account/widgets/sync_aurora_glow.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/sensitive/widgets/sensitive_privacy_cover.h"

namespace kestrova::app {

std::unique_ptr<FinderWiring> MainApp::makeFinder() {
    auto finder = std::make_unique<FinderWiring>(container_, *routerView_);
    // The palette's sync shows its outcome and may run a whole pass again.
    finder->setSyncNow([this]() -> Task<void> {
        if (account_) {
            auto running = account_->runManualSync(true, true);
            co_await std::move(running);
        }
    });
    finder->setScreenPorts(makeFinderScreenPorts(container_, *routerView_, theme_.get()));
    return finder;
}

void MainApp::layerFrame() {
    privacyCover_ = std::make_unique<sensitive::SensitivePrivacyCover>(container_);
    frame_->setLayer(FrameLayer::privacyCover, privacyCover_.get());
    syncGlow_ = std::make_unique<cloud_account::SyncAuroraGlow>(container_);
    frame_->setLayer(FrameLayer::syncGlow, syncGlow_.get());
    syncBanner_ = std::make_unique<cloud_account::FirstSyncProgressBanner>(container_);
    frame_->setLayer(FrameLayer::firstSyncBanner, syncBanner_.get());
    festive_ = std::make_unique<FestiveWiring>(container_);
    frame_->setLayer(FrameLayer::festiveBats, &festive_->batLayer());
    frame_->setLayer(FrameLayer::festiveBatColony, &festive_->batColonyLayer());
    festive_->installSkyLayer([this]() -> Gtk::Widget* { return frame_.get(); });
    frame_->setLayer(FrameLayer::festiveCatCrossing, &festive_->blackCatLayer());
    frame_->setLayer(FrameLayer::festiveCat, &festive_->catLayer());
    // The finders open over a page laid over the frame too (Skills and memory on a small window).
    frame_->setLayer(FrameLayer::finders, &finder_->host().sheetLayer());
}

ProviderSubscription MainApp::followPerformanceSwitch() {
    return container_.listen(
        debugPerformanceEnabledProvider,
        [this](const AsyncValue<bool>& on) {
            showPerformanceOverlay(on.valueOrNull() != nullptr && *on.valueOrNull());
        },
        true);
}

void MainApp::showPerformanceOverlay(bool on) {
    if (on && !performanceOverlay_) {
        performanceOverlay_ =
            std::make_unique<DebugPerformanceOverlay>([](DebugPerformanceSnapshot snapshot) {
                appRouter().push("/debug-performance", std::move(snapshot));
            });
    }
    frame_->setLayer(FrameLayer::performance, performanceOverlay_.get());
    frame_->setPerformanceEnabled(on);
}

}  // namespace kestrova::app
