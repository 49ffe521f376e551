// The star map's state without any drawing: the layout, selection and its light, the ambient
// signals, focus mode with its scene and trail, and the camera with its store. The drawn map
// drives the clock and the focus transition and asks this model what to draw and what a tap,
// a key or a button means.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "features/constellation_graph/logic/camera_store.h"
#include "features/constellation_graph/logic/constellation_layout.h"
#include "features/constellation_graph/logic/constellation_signals.h"
#include "features/constellation_graph/logic/focus_controller.h"
#include "features/constellation_graph/logic/focus_model.h"
#include "features/constellation_graph/logic/focus_scene.h"
#include "features/constellation_graph/logic/map_rules.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

using SnapshotPtr = std::shared_ptr<const notes::GraphSnapshot>;

struct MapModelHost {
    std::function<void(std::int64_t)> openNote;
    // Runs the focus transition from 0 to 1 over `seconds`.
    std::function<void(double seconds)> startTransition;
    std::function<void()> changed;  // redraw and rebuild the chrome
    std::function<void(const std::string&)> snackbar;
    std::function<bool()> reduceMotion;
    std::function<bool()> isTouch;
};

class ConstellationMapModel {
  public:
    ConstellationMapModel(bool passive, MapModelHost host,
                          std::shared_ptr<ConstellationFocusController> trail,
                          std::shared_ptr<ConstellationCameraStore> cameraStore);
    ~ConstellationMapModel();
    ConstellationMapModel(const ConstellationMapModel&) = delete;
    ConstellationMapModel& operator=(const ConstellationMapModel&) = delete;

    void setInputs(SnapshotPtr snapshot, int hops, double leadingInset);
    // The view got a size; returns true when the first fit or a pending focus ran.
    void layoutTo(Size size);

    // Camera.
    const MapCamera& camera() const { return camera_; }
    void setCamera(const MapCamera& c);
    void userMovedCamera(const MapCamera& c);  // a pan or zoom by the user
    void fit();
    void fitBackdrop(Size size);
    void showFound(std::optional<std::int64_t> id);

    // Transition, driven by the view: value 0..1.
    void setTransition(double v);
    void transitionCompleted();
    double transition() const { return transition_; }
    double sceneTime() const { return scene_ ? transition_ * scene_->duration() : 0; }
    double skyLevel() const {
        return scene_ ? std::clamp(scene_->skyLevelAt(sceneTime()), 0.0, 1.0) : 1;
    }

    // Input.
    void tap(Point world);
    bool activate();
    bool escape();
    bool focusKey();
    void select(std::optional<std::int64_t> id, double clock);
    void highlight(std::optional<std::int64_t> id);
    void exitFocus();
    void togglePanel();
    void setClock(double seconds) { clock_ = seconds; }
    double clock() const { return clock_; }
    void seedAmbient();

    // State read by the painters and the chrome.
    bool passive() const { return passive_; }
    const SnapshotPtr& snapshot() const { return snapshot_; }
    const ConstellationLayout& layout() const { return layout_; }
    const ConstellationSignals& signals() const { return signals_; }
    std::optional<std::int64_t> selectedId() const { return selectedId_; }
    std::optional<std::int64_t> highlightId() const { return highlightId_; }
    bool openArmed() const { return openArmed_; }
    bool panelOpen() const { return panelOpen_; }
    int hops() const { return hops_; }
    const HopList& signalHops() const { return signalHops_; }
    double signalStart() const { return signalStart_; }
    const std::vector<HopList>& ambientSignals() const { return ambient_; }
    const std::optional<ConstellationFocus>& focus() const { return focus_; }
    const std::shared_ptr<const ConstellationFocusScene>& scene() const { return scene_; }
    bool transitionDone() const { return transition_ >= 1; }
    ConstellationFocusController& trail() { return *trail_; }
    Size viewSize() const { return viewSize_; }
    double leadingInset() const { return leadingInset_; }
    bool wantsClock() const;
    std::optional<std::pair<std::int64_t, std::string>> focusHint() const;
    std::string titleOf(std::int64_t id) const;
    std::optional<Point> placeOf(std::int64_t id) const;
    bool hasLinks(std::int64_t id) const;
    std::vector<std::int64_t> neighboursOf(std::int64_t id) const;
    // Note id -> world rectangle of the label the focus painter drew last.
    std::vector<std::pair<std::int64_t, Rect>>& labelAreas() { return labelAreas_; }
    Insets focusInsetsFor(Size size) const;

    // Clock gates the view reports.
    void setFinding(bool finding) { finding_ = finding; }
    void setAppResumed(bool resumed);

  private:
    // The first view once there are stars and a size: the restored camera while it shows one,
    // else a fit of the whole map.
    void ensureFirstView();
    void syncSnapshot();
    void syncFocus();
    void onTrailChanged();
    void focusOn(std::optional<std::int64_t> id, std::optional<std::int64_t> highlight = {},
                 bool light = true);
    std::optional<ConstellationFocus> buildFocus(std::int64_t id, Size size) const;
    MapCamera overviewCameraFor(std::optional<std::int64_t> id) const;
    void saveCamera();
    void tapOverview(Point world);
    void tapFocus(Point world);
    std::pair<std::optional<std::int64_t>, bool> focusTargetAt(Point p) const;
    void changed();

    bool passive_;
    MapModelHost host_;
    std::shared_ptr<ConstellationFocusController> trail_;
    std::shared_ptr<ConstellationCameraStore> store_;
    int trailListener_ = 0;
    SnapshotPtr snapshot_;
    ConstellationLayout layout_;
    ConstellationSignals signals_;
    MapCamera camera_;
    bool didInitialFit_ = false;
    bool restoredCamera_ = false;
    int hops_ = 8;
    double leadingInset_ = 0;
    std::optional<std::int64_t> selectedId_;
    std::optional<std::int64_t> highlightId_;
    bool openArmed_ = false;
    bool panelOpen_ = false;
    double clock_ = 0;
    HopList signalHops_;
    double signalStart_ = 0;
    std::vector<HopList> ambient_;
    std::optional<ConstellationFocus> focus_;
    std::shared_ptr<const ConstellationFocusScene> scene_;
    double transition_ = 1;
    std::size_t trailLength_ = 0;
    bool cameraFollows_ = false;
    std::optional<MapCamera> overviewCamera_;
    std::optional<std::int64_t> overviewAnchorId_;
    bool focusPending_ = false;
    std::optional<std::int64_t> reselectId_;
    Size viewSize_;
    std::optional<Size> focusSize_;
    std::optional<Rect> visibleRect_;
    std::vector<std::pair<std::int64_t, Rect>> labelAreas_;
    bool finding_ = false;
    bool appResumed_ = true;
    bool hadInputs_ = false;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace kestrova::constellation
