/*
 * Holds the state of the star map and decides what taps, keys, new notes and size changes do to
 * it. The trail says which note should be focused: input handlers push to it, its listener calls
 * onTrailChanged, and focusOn then builds the arrangement and an animated scene. The host is asked
 * to start the transition, whose progress comes in through setTransition and transitionCompleted.
 * A focus keeps its scene after the animation ends, whereas a scene leading to the overview is
 * dropped at completion. Taps, keys and focus changes do nothing on a passive map.
 */
#include "features/constellation_graph/logic/map_model.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "features/constellation_graph/logic/star_rules.h"

namespace kestrova::constellation {

namespace {
constexpr const char* kNotVisible = "This thought is not in the visible graph.";
}

// A passive map gets no camera store, so it neither restores nor saves a view. Without a given
// trail the model makes its own.
ConstellationMapModel::ConstellationMapModel(bool passive, MapModelHost host,
                                             std::shared_ptr<ConstellationFocusController> trail,
                                             std::shared_ptr<ConstellationCameraStore> cameraStore)
    : passive_(passive),
      host_(std::move(host)),
      trail_(trail ? std::move(trail) : std::make_shared<ConstellationFocusController>()),
      store_(passive ? nullptr : std::move(cameraStore)),
      snapshot_(std::make_shared<notes::GraphSnapshot>()) {
    trailListener_ = trail_->addListener([this] { onTrailChanged(); });
    trailLength_ = trail_->length();
    // A trail that already has notes cannot be focused yet, as there is no size and no snapshot;
    // layoutTo picks it up later.
    focusPending_ = trail_->hasTrail();
    if (store_) {
        if (auto m = store_->initialCamera()) {
            camera_ = MapCamera::fromMatrix(*m);
            restoredCamera_ = true;
        }
    }
}

// Called from both setInputs and layoutTo because either the notes or the size may come last. The
// flag makes it act once, even when it keeps the restored camera.
void ConstellationMapModel::ensureFirstView() {
    if (passive_ || didInitialFit_ || viewSize_.isEmpty() || snapshot_->nodes.empty()) {
        return;  // nothing to look at yet: the first view waits for stars and a size
    }
    didInitialFit_ = true;
    if (restoredCamera_) {
        // A camera saved on a wider window may look at empty sky in this one: keep it only while
        // it shows a star.
        const Rect seen = camera_.visible(viewSize_);
        for (const auto& n : snapshot_->nodes) {
            if (const auto p = layout_.position(n.id); p && seen.contains(*p)) {
                return;
            }
        }
    }
    fit();
}

ConstellationMapModel::~ConstellationMapModel() {
    // The listener captures this, and the shared trail may outlive the model.
    trail_->removeListener(trailListener_);
    if (store_) {
        store_->flush();
    }
}

void ConstellationMapModel::changed() {
    if (host_.changed) {
        host_.changed();
    }
}

void ConstellationMapModel::setInputs(SnapshotPtr snapshot, int hops, double leadingInset) {
    const bool first = !hadInputs_;
    hadInputs_ = true;
    // Read before syncSnapshot, which prunes the trail and may remove the very note the message is
    // about.
    const auto root = trail_->root();
    snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<notes::GraphSnapshot>();
    hops_ = std::clamp(hops, 1, 12);
    leadingInset_ = leadingInset;
    syncSnapshot();
    if (first && root && !snapshot_->node(*root) && host_.snackbar && !passive_) {
        host_.snackbar(kNotVisible);
    }
    ensureFirstView();
    changed();
}

// Brings everything derived from the notes up to date. The layout comes first because the later
// steps read positions, and signals_ is rebuilt before any hops are taken from it.
void ConstellationMapModel::syncSnapshot() {
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> notes;
    notes.reserve(snapshot_->nodes.size());
    for (const auto& n : snapshot_->nodes) {
        notes.emplace_back(n.id, n.riverId);
    }
    layout_.update(notes);
    if (selectedId_ && !snapshot_->node(*selectedId_)) {
        selectedId_.reset();
    }
    signals_ = ConstellationSignals(*snapshot_);
    seedAmbient();
    signalHops_ = selectedId_ ? signals_.hopsFrom(*selectedId_, hops_) : HopList{};
    syncFocus();
}

// Picks up to eight random starting notes for the ambient signals. Notes inside visibleRect_ are
// preferred; if none are inside, all candidates stay in play rather than leaving the sky still.
void ConstellationMapModel::seedAmbient() {
    std::vector<std::int64_t> candidates;
    for (const auto& [id, list] : signals_.neighbours()) {
        candidates.push_back(id);
    }
    if (visibleRect_) {
        std::vector<std::int64_t> inside;
        for (std::int64_t id : candidates) {
            if (auto p = layout_.position(id); p && visibleRect_->contains(*p)) {
                inside.push_back(id);
            }
        }
        if (!inside.empty()) {
            candidates = std::move(inside);
        }
    }
    std::shuffle(candidates.begin(), candidates.end(), rng_);
    ambient_.clear();
    for (std::size_t i = 0; i < candidates.size() && i < 8; ++i) {
        ambient_.push_back(signals_.hopsFrom(candidates[i], hops_));
    }
}

void ConstellationMapModel::syncFocus() {
    trail_->prune([this](std::int64_t id) { return snapshot_->node(id) != nullptr; });
    if (highlightId_ && !snapshot_->node(*highlightId_)) {
        highlightId_.reset();
    }
    if (!focus_) {
        return;
    }
    const auto current = trail_->current();
    if (current == focus_->focusId) {
        // The focused note is still current, so its arrangement is rebuilt and compared. Only a
        // different shape starts a new scene, so an update that leaves the rings alone does not
        // restart the animation. The new scene runs without light.
        auto rebuilt = buildFocus(*current, viewSize_);
        if (!rebuilt) {
            focusOn(std::nullopt);
        } else if (!rebuilt->sameShape(*focus_)) {
            focusOn(*current, highlightId_, false);
        }
        return;
    }
    if (!current) {
        focusOn(std::nullopt);
    }
}

void ConstellationMapModel::layoutTo(Size size) {
    viewSize_ = size;
    if (size.isEmpty()) {
        return;
    }
    ensureFirstView();
    // Compared with the size the focus was last arranged for, so small steps add up: from 1000
    // wide, 1032 changes nothing and 1033 rearranges.
    const bool jump = focusSize_ && (std::abs(size.width - focusSize_->width) > 32 ||
                                     std::abs(size.height - focusSize_->height) > 32);
    if (focusPending_ || jump) {
        focusPending_ = false;
        focusSize_ = size;
        if (auto current = trail_->current()) {
            // Light runs for a focus that was waiting for a size, not for a rearrangement after a
            // resize.
            focusOn(*current, highlightId_, !jump);
        }
    }
}

void ConstellationMapModel::setCamera(const MapCamera& c) {
    camera_ = c;
    saveCamera();
    changed();
}

void ConstellationMapModel::userMovedCamera(const MapCamera& c) {
    // From here the running scene stops steering the camera; otherwise the next setTransition
    // would undo the user's move.
    cameraFollows_ = false;
    MapCamera clamped = c;
    clamped.scale = std::clamp(c.scale, kMinScale, kMaxScale);
    setCamera(clamped);
}

void ConstellationMapModel::saveCamera() {
    // Nothing is saved while a scene exists, so the cameras of focus mode and of transitions never
    // replace the stored overview.
    if (!scene_ && store_) {
        store_->scheduleSave(camera_.matrix());
    }
}

void ConstellationMapModel::fit() {
    if (focus_) {
        // Framing the rings by hand also takes the camera away from the running scene.
        cameraFollows_ = false;
        const auto insets = focusInsetsFor(viewSize_);
        setCamera(focusCamera(*focus_, insets, focusArea(viewSize_, insets)));
        return;
    }
    if (auto c = fitCamera(*snapshot_, layout_, viewSize_)) {
        setCamera(*c);
    }
}

void ConstellationMapModel::fitBackdrop(Size size) {
    if (auto c = fitCamera(*snapshot_, layout_, size, 1.45)) {
        camera_ = *c;
    }
    // The margin is 40 screen pixels in world units: 80 at scale 0.5. seedAmbient must run after
    // this, since it prefers notes in this rectangle.
    visibleRect_ = camera_.visible(size).inflate(40 / camera_.scale);
    seedAmbient();
    changed();
}

// Shows a search result. An unknown note only brings a message; in focus mode the note goes onto
// the trail and becomes the new centre, while in the overview the camera moves to its star and
// selects it.
void ConstellationMapModel::showFound(std::optional<std::int64_t> id) {
    if (!id) {
        return;
    }
    if (!snapshot_->node(*id)) {
        if (host_.snackbar) {
            host_.snackbar(kNotVisible);
        }
        return;
    }
    if (focus_) {
        trail_->push(*id);
        return;
    }
    if (auto p = layout_.position(*id)) {
        setCamera(foundCamera(*p, viewSize_));
    }
    select(*id, clock_);
}

Insets ConstellationMapModel::focusInsetsFor(Size size) const {
    return focusInsets(size, chromeIsWide(size, leadingInset_));
}

// Arranges the rings around a note from where things are drawn now. A note without a place of its
// own takes the current focus's centre; with neither, or with an empty size or unknown note, there
// is no result.
std::optional<ConstellationFocus> ConstellationMapModel::buildFocus(std::int64_t id,
                                                                    Size size) const {
    if (size.isEmpty() || !snapshot_->node(id)) {
        return std::nullopt;
    }
    auto centre = placeOf(id);
    if (!centre && focus_) {
        centre = focus_->centre;
    }
    if (!centre) {
        return std::nullopt;
    }
    return ConstellationFocus::build(
        signals_, focusArea(size, focusInsetsFor(size)), *centre,
        [this](std::int64_t n) { return placeOf(n); }, id, *snapshot_);
}

std::optional<Point> ConstellationMapModel::placeOf(std::int64_t id) const {
    // A note's place in the scene wins over its star, so a change begun in mid-flight continues
    // from where the note is seen.
    if (scene_) {
        if (auto s = scene_->spriteAt(id, sceneTime())) {
            return s->position;
        }
    }
    return layout_.position(id);
}

MapCamera ConstellationMapModel::overviewCameraFor(std::optional<std::int64_t> id) const {
    const auto p = id ? layout_.position(*id) : std::nullopt;
    if (!p) {
        return overviewCamera_.value_or(camera_);
    }
    if (overviewCamera_ && overviewAnchorId_ == id) {
        return *overviewCamera_;
    }
    const double s = std::clamp(overviewCamera_.value_or(camera_).scale, kMinScale, kMaxScale);
    return cameraLookingAt(*p, {viewSize_.width / 2, viewSize_.height / 2}, s);
}

void ConstellationMapModel::onTrailChanged() {
    const auto last = trail_->current();
    const std::size_t before = trailLength_;
    // Updated before the early return, so the next change is compared with the right length.
    trailLength_ = trail_->length();
    const auto focused = focus_ ? std::optional<std::int64_t>(focus_->focusId) : std::nullopt;
    // The focus already matches, for instance when only an earlier note left the trail.
    if (last == focused) {
        return;
    }
    // A shorter trail means going back, so the note just left is highlighted: from three notes to
    // two, the third is marked in the second's rings, provided it is shown there.
    focusOn(last, trailLength_ < before ? focused : std::nullopt);
}

// Starts the change to a note, or to the overview for an empty id. Everything read from the old
// scene must be taken before focus_, scene_ and transition_ are replaced.
void ConstellationMapModel::focusOn(std::optional<std::int64_t> id,
                                    std::optional<std::int64_t> highlight, bool light) {
    if (passive_) {
        return;
    }
    if (viewSize_.isEmpty()) {
        // Without a size nothing can be arranged, so only the wish is remembered.
        focusPending_ = id.has_value();
        return;
    }
    std::optional<ConstellationFocus> next;
    if (id) {
        next = buildFocus(*id, viewSize_);
        if (!next) {
            // A note that cannot be arranged leaves the present view untouched.
            return;
        }
    }
    const double t = sceneTime();
    const auto previous = focus_ ? std::optional<std::int64_t>(focus_->focusId) : std::nullopt;
    if (!focus_ && next) {
        if (!trail_->root()) {
            overviewCamera_ = camera_;
        } else {
            overviewCamera_.reset();
        }
        overviewAnchorId_ = id;
    }
    MapCamera target;
    if (next) {
        const auto insets = focusInsetsFor(viewSize_);
        target = focusCamera(*next, insets, focusArea(viewSize_, insets));
    } else {
        target = overviewCameraFor(previous ? previous : id);
    }
    FocusSceneInput in;
    // With no scene running the overview is fully visible.
    const double sky = scene_ ? scene_->skyLevelAt(t) : 1;
    if (scene_) {
        in.previousPhases = scene_->linkPhasesAt(t);
        in.previousSprites = scene_->spritesAt(t);
    }
    // New members fly in from their stars only while enough of the overview is visible for that to
    // make sense.
    in.fromSky = sky > 0.15;
    in.skyFrom = sky;
    in.focus = next;
    in.cameraFrom = camera_;
    in.cameraTo = target;
    in.light = light;
    in.reduceMotion = host_.reduceMotion && host_.reduceMotion();
    in.layoutPosition = [this](std::int64_t n) { return layout_.position(n); };
    in.size = viewSize_;
    auto scene = std::make_shared<const ConstellationFocusScene>(std::move(in));

    // Worked out while focus_ still holds the old arrangement. Rebuilding the same note's focus
    // keeps it armed for opening; moving to another note disarms it.
    const bool armed = openArmed_ && next && previous == next->focusId;
    focus_ = std::move(next);
    scene_ = std::move(scene);
    focusSize_ = focus_ ? std::optional<Size>(viewSize_) : std::nullopt;
    // Kept only for a shown member other than the centre.
    highlightId_ =
        (highlight && focus_ && focus_->member(*highlight) && *highlight != focus_->focusId)
            ? highlight
            : std::nullopt;
    openArmed_ = armed;
    // On leaving, the note that was focused is selected again once the transition completes.
    reselectId_ = focus_ ? std::nullopt : (previous ? previous : id);
    if (focus_) {
        signalHops_.clear();
        selectedId_.reset();
    }
    cameraFollows_ = true;
    transition_ = 0;
    if (host_.startTransition) {
        // Called after all state is in place, so progress reported straight away would already
        // apply to the new scene.
        host_.startTransition(scene_->duration());
    }
    changed();
}

void ConstellationMapModel::setTransition(double v) {
    transition_ = std::clamp(v, 0.0, 1.0);
    // The camera stays where the user put it if it was moved during the transition.
    if (scene_ && cameraFollows_) {
        camera_ = scene_->cameraAt(sceneTime());
    }
    changed();
}

void ConstellationMapModel::transitionCompleted() {
    transition_ = 1;
    if (scene_ && cameraFollows_) {
        camera_ = scene_->cameraAt(scene_->duration());
    }
    cameraFollows_ = false;
    if (!scene_ || !scene_->focus()) {
        // Copied before it is cleared. The scene must go before saveCamera, which does nothing
        // while one exists.
        const auto reselect = reselectId_;
        scene_.reset();
        reselectId_.reset();
        if (reselect && snapshot_->node(*reselect)) {
            select(*reselect, clock_);
        }
        saveCamera();
    }
    changed();
}

bool ConstellationMapModel::wantsClock() const {
    // A settled focus needs no clock, since its light has finished running; a change still under
    // way does.
    if (!appResumed_ || finding_ || (focus_ && transition_ >= 1)) {
        return false;
    }
    return !(host_.reduceMotion && host_.reduceMotion());
}

void ConstellationMapModel::setAppResumed(bool resumed) {
    appResumed_ = resumed;
    if (!resumed && store_) {
        store_->flush();
    }
}

void ConstellationMapModel::select(std::optional<std::int64_t> id, double clock) {
    selectedId_ = id;
    // An empty id clears the signals as well, so none keep running from a deselected note.
    signalHops_ = id ? signals_.hopsFrom(*id, hops_) : HopList{};
    signalStart_ = clock;
    changed();
}

void ConstellationMapModel::highlight(std::optional<std::int64_t> id) {
    // The centre cannot be highlighted; asking for it clears the highlight. Any call also disarms
    // opening.
    highlightId_ = (!id || (focus_ && *id == focus_->focusId)) ? std::nullopt : id;
    openArmed_ = false;
    changed();
}

void ConstellationMapModel::exitFocus() {
    // When clear() returns false, focus is left directly instead of through the trail.
    if (!trail_->clear()) {
        focusOn(std::nullopt);
    }
}

void ConstellationMapModel::togglePanel() {
    panelOpen_ = !panelOpen_;
    changed();
}

std::string ConstellationMapModel::titleOf(std::int64_t id) const {
    const auto* n = snapshot_->node(id);
    return n ? n->title : "Note";
}

bool ConstellationMapModel::hasLinks(std::int64_t id) const {
    const auto* list = signals_.neighboursOf(id);
    return list && !list->empty();
}

std::vector<std::int64_t> ConstellationMapModel::neighboursOf(std::int64_t id) const {
    const auto* list = signals_.neighboursOf(id);
    return list ? *list : std::vector<std::int64_t>{};
}

void ConstellationMapModel::tap(Point world) {
    if (passive_) {
        return;
    }
    if (focus_) {
        tapFocus(world);
    } else if (!scene_) {
        tapOverview(world);
    }
}

void ConstellationMapModel::tapOverview(Point world) {
    const auto hit = starAt(*snapshot_, layout_, world, camera_.scale);
    // A second tap on the selected star enters focus, but only if it has links to arrange. A first
    // tap selects, and a miss passes an empty id and clears the selection.
    if (hit && hit == selectedId_ && hasLinks(*hit)) {
        trail_->push(*hit);
        return;
    }
    select(hit, clock_);
}

// Finds what a tap in focus mode means: the member hit, if any, and whether the tap was near one
// at all. Distances are in world units, so pixel margins are divided by the scale.
std::pair<std::optional<std::int64_t>, bool> ConstellationMapModel::focusTargetAt(Point p) const {
    if (!focus_ || !scene_) {
        return {std::nullopt, false};
    }
    const double s = std::clamp(camera_.scale, kMinScale, kMaxScale);
    const double t = sceneTime();
    std::optional<std::int64_t> onStar, onLabel, nearStar, nearLabel;
    double bestOn = 1e300, bestNear = 1e300, bestLabel = 1e300;
    bool near = false;
    for (const auto& m : focus_->members) {
        const auto sprite = scene_->spriteAt(m.id, t);
        // Members mostly faded or shrunk cannot be hit: opacity 0.5 at scale 0.5 gives 0.25 and is
        // skipped.
        if (!sprite || sprite->opacity * sprite->scale < 0.3) {
            continue;
        }
        double r = 0;
        if (const auto* n = snapshot_->node(m.id)) {
            r = focusIconSize(m.ring, static_cast<double>(n->wordCount + n->absorbedWordCount), s) /
                2 / s;
        }
        // The reach around a star is at least 26 screen pixels. At scale 2 that is 13 world units,
        // so a star of radius 10 gets 14 from the second term.
        const double R = std::max(26 / s, 1.4 * r);
        const double d = distance(sprite->position, p);
        if (d <= r && d < bestOn) {
            bestOn = d;
            onStar = m.id;
        }
        if (d <= R && d < bestNear) {
            bestNear = d;
            nearStar = m.id;
        }
        if (d <= R + 16 / s) {
            near = true;
        }
        for (const auto& [id, rect] : labelAreas_) {
            if (id != m.id) {
                continue;
            }
            // Gap between the point and the label, 0 inside it: with the right edge at 100, a tap
            // at 103 is 3 away horizontally.
            const double gx = std::max({rect.left - p.x, 0.0, p.x - rect.right});
            const double gy = std::max({rect.top - p.y, 0.0, p.y - rect.bottom});
            const double g = std::hypot(gx, gy);
            if (g <= 2 / s) {
                onLabel = m.id;
            }
            if (g <= 10 / s && g < bestLabel) {
                bestLabel = g;
                nearLabel = m.id;
            }
            if (g <= 20 / s) {
                near = true;
            }
        }
    }
    // A direct hit on a star beats one on a label, and both beat near misses, where stars again
    // come first.
    for (const auto& c : {onStar, onLabel, nearStar, nearLabel}) {
        if (c) {
            return {c, near};
        }
    }
    return {std::nullopt, near};
}

void ConstellationMapModel::tapFocus(Point world) {
    const auto [target, near] = focusTargetAt(world);
    if (target && *target == focus_->focusId) {
        if (highlightId_) {
            highlightId_.reset();
            // This tap counts as the first of two, so the next one on the centre opens the note,
            // unless the transition is still running.
            openArmed_ = transitionDone();
            changed();
        } else if (transitionDone()) {
            // Opening takes two taps on the centre, and neither counts before the transition is
            // done. The flag is cleared before the host is called.
            if (openArmed_) {
                openArmed_ = false;
                changed();
                if (host_.openNote) {
                    host_.openNote(*target);
                }
            } else {
                openArmed_ = true;
                changed();
            }
        }
    } else if (target && target == highlightId_) {
        trail_->push(*target);
    } else if (target) {
        highlight(target);
    } else if (!near) {
        highlight(std::nullopt);
    }
}

// Acts on the most specific thing present: the highlighted note, else the focused one, else the
// selected star. Unlike a tap, it opens the centre without arming first. False means nothing was
// done.
bool ConstellationMapModel::activate() {
    if (passive_) {
        return false;
    }
    if (!focus_) {
        if (selectedId_ && hasLinks(*selectedId_)) {
            trail_->push(*selectedId_);
            return true;
        }
        return false;
    }
    if (highlightId_) {
        trail_->push(*highlightId_);
        return true;
    }
    if (transitionDone()) {
        if (host_.openNote) {
            host_.openNote(focus_->focusId);
        }
        return true;
    }
    return false;
}

// Backs out one step at a time: first the highlight, then focus mode. False means there was
// nothing to leave.
bool ConstellationMapModel::escape() {
    if (passive_) {
        return false;
    }
    if (highlightId_) {
        highlight(std::nullopt);
        return true;
    }
    if (focus_) {
        exitFocus();
        return true;
    }
    return false;
}

bool ConstellationMapModel::focusKey() {
    if (passive_) {
        return false;
    }
    const auto target = highlightId_ ? highlightId_ : selectedId_;
    // From the overview a note needs links to be focused; a highlighted one in focus mode does not
    // have to pass that check.
    if (!target || (focus_ && *target == focus_->focusId) || (!focus_ && !hasLinks(*target))) {
        return false;
    }
    trail_->push(*target);
    return true;
}

std::optional<std::pair<std::int64_t, std::string>> ConstellationMapModel::focusHint() const {
    if (!focus_) {
        return std::nullopt;
    }
    const std::string word = host_.isTouch && host_.isTouch() ? "Tap" : "Click";
    // The highlight is tested first because its hint describes the next tap on that note; the
    // opening hint belongs to the centre.
    if (highlightId_) {
        return std::make_pair(*highlightId_, word + " again to focus");
    }
    if (openArmed_) {
        return std::make_pair(focus_->focusId, word + " again to open");
    }
    return std::nullopt;
}

}  // namespace kestrova::constellation
