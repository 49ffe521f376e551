/*
 * Plans a whole focus change when it is constructed, then answers questions about any scene time
 * from that plan. The constructor works in a fixed order: link starts and light arrivals first,
 * then one track per note, which reads those arrivals, and last a duration that covers them all.
 * The const queries only interpolate between stored values, so they can be asked for times in any
 * order. What spritesAt and linkPhasesAt return at one moment can feed the next scene as its
 * previous state, which lets an interrupted change carry on from what is on screen.
 */
#include "features/constellation_graph/logic/focus_scene.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::constellation {

namespace {

constexpr design::CubicCurve kEaseOut{0, 0, 0.58, 1};
constexpr design::CubicCurve kEaseInOutCubic{0.645, 0.045, 0.355, 1};
constexpr design::CubicCurve kStandard{0.4, 0, 0.2, 1};
// Seconds the light takes to run along one spoke or branch; a note's arrival is its link's start
// plus this.
constexpr double kLightRun = 0.42;

double stepFor(std::size_t n) {
    return n >= 2 ? std::min(0.3 / static_cast<double>(n - 1), 0.045) : 0.0;
}

}  // namespace

double progressOf(double t, double start, double length) {
    // A zero length acts as a step at start. Tracks rely on this: a timeline left at its defaults
    // is at its end value from time 0.
    if (length <= 0) {
        return t >= start ? 1.0 : 0.0;
    }
    return std::clamp((t - start) / length, 0.0, 1.0);
}

// toSky_ tests focus_ rather than the moved-from input, which works because focus_ is declared,
// and so initialised, before it.
ConstellationFocusScene::ConstellationFocusScene(FocusSceneInput in)
    : focus_(std::move(in.focus)),
      size_(in.size),
      cameraFrom_(in.cameraFrom),
      cameraTo_(in.cameraTo),
      skyFrom_(in.skyFrom),
      toSky_(focus_ ? 0.0 : 1.0),
      reduceMotion_(in.reduceMotion),
      light_(in.light) {
    if (reduceMotion_) {
        skyStart_ = 0;
        skyDuration_ = 0.22;
    } else if (!focus_) {
        // On the way back the overview waits 0.18 s, so it is fully back at 0.63 while the notes
        // are still moving.
        skyStart_ = 0.18;
        skyDuration_ = 0.45;
    } else {
        skyStart_ = 0;
        skyDuration_ = 0.4;
    }

    if (focus_) {
        // Without running light every link shares start 0 and arrivals_ stays empty, so no note
        // flashes.
        if (reduceMotion_ || !light_) {
            for (const auto& l : focus_->links) {
                linkStarts_[linkKey(l.fromId, l.toId)] = 0;
            }
            lightEnd_ = reduceMotion_ ? 0.22 : 0.3;
        } else {
            std::size_t spokes = 0;
            std::size_t branches = 0;
            for (const auto& l : focus_->links) {
                spokes += l.ring == 1;
                branches += l.ring == 2;
            }
            // Spokes and branches are staggered separately. Three spokes start at 0.45, 0.495 and
            // 0.54 and arrive at 0.87, 0.915 and 0.96; the first branch starts at 0.73.
            const double spokeStep = stepFor(spokes);
            const double branchStep = stepFor(branches);
            std::size_t si = 0;
            std::size_t bi = 0;
            double lastArrival = 0.45;
            for (const auto& l : focus_->links) {
                if (l.ring == 0) {
                    continue;
                }
                const double start = l.ring == 1 ? 0.45 + static_cast<double>(si++) * spokeStep
                                                 : 0.73 + static_cast<double>(bi++) * branchStep;
                linkStarts_[linkKey(l.fromId, l.toId)] = start;
                // A note reached by several lit links keeps its earliest arrival.
                auto [it, fresh] = arrivals_.emplace(l.toId, start + kLightRun);
                if (!fresh) {
                    it->second = std::min(it->second, start + kLightRun);
                }
                lastArrival = std::max(lastArrival, start + kLightRun);
            }
            // The centre flashes as the first spoke leaves it, not when light reaches it.
            arrivals_[focus_->focusId] = 0.45;
            // Cross links need a second pass because they wait for the last arrival. With no
            // spokes or branches that is the initial 0.45, so they start at 0.5.
            for (const auto& l : focus_->links) {
                if (l.ring == 0) {
                    linkStarts_[linkKey(l.fromId, l.toId)] = lastArrival + 0.05;
                }
            }
            // Leaves room for the last note's flash, which takes 0.55 s to die in spriteOf.
            lightEnd_ = lastArrival + 0.55;
        }
    }

    for (auto& [key, phase] : in.previousPhases) {
        // The old phases are frozen here and only dimmed later. They carry no ring, so 0 is a
        // filler; linkPhasesAt uses just the ids.
        fadingPhases_[key] = phase;
        fadingLinks_.push_back({key.first, key.second, 0});
    }

    auto addTrack = [this](std::int64_t id, Track t) {
        trackIndex_[id] = tracks_.size();
        tracks_.emplace_back(id, t);
    };
    std::unordered_map<std::int64_t, FocusSprite> previous;
    for (const auto& [id, sprite] : in.previousSprites) {
        previous[id] = sprite;
    }
    // Plans one note's track. An id outside the focus comes only from the previousSprites loop, so
    // prev is set wherever m is null.
    auto build = [&](std::int64_t id) {
        const FocusMember* m = focus_ ? focus_->member(id) : nullptr;
        auto old = previous.find(id);
        const FocusSprite* prev = old == previous.end() ? nullptr : &old->second;
        auto arr = arrivals_.find(id);
        const double a = arr == arrivals_.end() ? -1 : arr->second;
        Track t;
        if (!m) {
            const auto home = in.layoutPosition ? in.layoutPosition(id) : std::nullopt;
            t.ring = prev->ring;
            // Returning to the overview, a note shrinks to nothing while flying to its star. Outer
            // rings leave later: ring 2 moves from 0.1 to 0.72. With reduced motion the durations
            // stay 0 and it is gone at once.
            if (!focus_ && home) {
                t.from = prev->position;
                t.to = *home;
                t.scaleFrom = prev->scale;
                t.scaleTo = 0;
                t.opacityFrom = prev->opacity;
                t.opacityTo = 1;
                if (!reduceMotion_) {
                    t.moveStart = t.ring * 0.05;
                    t.moveDuration = 0.62;
                    t.scaleStart = 0.1364;
                    t.scaleDuration = 0.34;
                }
            } else {
                // A note dropped between two focuses, or one with no star to go to, fades out
                // where it stands.
                t.from = t.to = prev->position;
                t.scaleFrom = t.scaleTo = prev->scale;
                t.opacityFrom = prev->opacity;
                t.opacityTo = 0;
                t.fadeDuration = reduceMotion_ ? 0.22 : 0.28;
            }
            return addTrack(id, t);
        }
        const double d = reduceMotion_ ? 0 : m->ring * 0.05;
        // Where the note comes from: its last drawn place, else its star while the overview still
        // shows, else nowhere, in which case it appears in place.
        std::optional<Point> source;
        if (prev) {
            source = prev->position;
        } else if (in.fromSky && in.layoutPosition) {
            source = in.layoutPosition(id);
        }
        t.ring = m->ring;
        t.arrival = a;
        if (source) {
            t.from = *source;
            t.to = m->position;
            t.scaleFrom = prev ? prev->scale : 0;
            t.scaleTo = 1;
            t.opacityFrom = prev ? prev->opacity : 1;
            t.opacityTo = 1;
            t.fadeStart = d;
            if (reduceMotion_) {
                t.fadeDuration = 0.22;
            } else {
                t.moveStart = d;
                t.moveDuration = 0.62;
                t.scaleStart = d + 0.1364;
                t.scaleDuration = 0.34;
                t.fadeDuration = 0.2;
            }
        } else {
            t.from = t.to = m->position;
            t.scaleFrom = t.scaleTo = 1;
            t.opacityFrom = 0;
            t.opacityTo = 1;
            // Fading in begins just before the light lands: arrival 0.87 gives 0.79. An arrival of
            // -1, meaning no light, clamps to 0.
            t.fadeStart = reduceMotion_ ? 0 : std::max(0.0, a - 0.08);
            t.fadeDuration = reduceMotion_ ? 0.22 : 0.26;
        }
        addTrack(id, t);
    };
    // Old notes come first; the second loop then adds only members without a track, so a note in
    // both gets a single one.
    for (const auto& [id, sprite] : in.previousSprites) {
        build(id);
    }
    if (focus_) {
        for (const auto& m : focus_->members) {
            if (!trackIndex_.count(m.id)) {
                build(m.id);
            }
        }
    }

    double dur = std::max(skyStart_ + skyDuration_, lightEnd_);
    if (!reduceMotion_) {
        // Covers the camera flight, which cameraAt ends at 0.66.
        dur = std::max(dur, 0.66);
    }
    for (const auto& [id, t] : tracks_) {
        dur = std::max({dur, t.moveStart + t.moveDuration, t.scaleStart + t.scaleDuration,
                        t.fadeStart + t.fadeDuration});
    }
    duration_ = std::max(dur, reduceMotion_ ? 0.22 : 0.3);
}

std::optional<FocusLinkPhase> ConstellationFocusScene::fadingPhase(LinkKey key) const {
    auto it = fadingPhases_.find(key);
    return it == fadingPhases_.end() ? std::nullopt : std::optional<FocusLinkPhase>(it->second);
}

std::optional<double> ConstellationFocusScene::arrival(std::int64_t id) const {
    auto it = arrivals_.find(id);
    return it == arrivals_.end() ? std::nullopt : std::optional<double>(it->second);
}

std::optional<double> ConstellationFocusScene::linkStart(LinkKey key) const {
    auto it = linkStarts_.find(key);
    return it == linkStarts_.end() ? std::nullopt : std::optional<double>(it->second);
}

double ConstellationFocusScene::skyLevelAt(double t) const {
    return skyFrom_ + (toSky_ - skyFrom_) * kEaseOut(progressOf(t, skyStart_, skyDuration_));
}

FocusSprite ConstellationFocusScene::spriteOf(const Track& k, double t) const {
    FocusSprite s;
    s.position = lerp(k.from, k.to, kEaseInOutCubic(progressOf(t, k.moveStart, k.moveDuration)));
    s.scale = k.scaleFrom + (k.scaleTo - k.scaleFrom) *
                                kEaseInOutCubic(progressOf(t, k.scaleStart, k.scaleDuration));
    s.opacity = k.opacityFrom + (k.opacityTo - k.opacityFrom) *
                                    kEaseOut(progressOf(t, k.fadeStart, k.fadeDuration));
    // Jumps to 1 on arrival and falls linearly: a note lit at 0.87 is at 0.5 by 1.145. The default
    // arrival of -1 never flashes.
    s.flash =
        (k.arrival >= 0 && t >= k.arrival) ? std::clamp(1 - (t - k.arrival) / 0.55, 0.0, 1.0) : 0.0;
    s.ring = k.ring;
    return s;
}

std::optional<FocusSprite> ConstellationFocusScene::spriteAt(std::int64_t id, double t) const {
    auto it = trackIndex_.find(id);
    if (it == trackIndex_.end()) {
        return std::nullopt;
    }
    return spriteOf(tracks_[it->second].second, t);
}

std::vector<std::pair<std::int64_t, FocusSprite>> ConstellationFocusScene::spritesAt(
    double t) const {
    std::vector<std::pair<std::int64_t, FocusSprite>> out;
    out.reserve(tracks_.size());
    for (const auto& [id, track] : tracks_) {
        out.emplace_back(id, spriteOf(track, t));
    }
    return out;
}

FocusLinkPhase ConstellationFocusScene::linkPhaseAt(const FocusLink& link, double t) const {
    auto it = linkStarts_.find(linkKey(link.fromId, link.toId));
    if (it == linkStarts_.end()) {
        // A link this scene has no start for gets an empty phase and is not drawn.
        return {};
    }
    const double s = it->second;
    if (reduceMotion_ || !light_) {
        return {1, kEaseOut(progressOf(t, 0, reduceMotion_ ? 0.22 : 0.3)), 0, 0};
    }
    if (link.ring == 0) {
        return {1, kEaseOut(progressOf(t, s, 0.3)), 0, 0};
    }
    // Light's progress along the link, unclamped so that values past 1 mark a finished run.
    // Started at 0.45, it is 0.5 at 0.66. Opacity is full after the first fifth of the run; once
    // the light lands the head goes and the streak dies over 0.4 s.
    const double f = (t - s) / kLightRun;
    if (f <= 0) {
        return {};
    }
    FocusLinkPhase p;
    p.reach = kStandard(std::clamp(f, 0.0, 1.0));
    p.opacity = std::clamp(f / 0.2, 0.0, 1.0);
    if (f < 1) {
        p.streak = 1;
        p.head = 1;
    } else {
        p.streak = std::clamp(1 - (t - (s + kLightRun)) / 0.4, 0.0, 1.0);
    }
    return p;
}

std::vector<std::pair<LinkKey, FocusLinkPhase>> ConstellationFocusScene::linkPhasesAt(
    double t) const {
    std::vector<std::pair<LinkKey, FocusLinkPhase>> out;
    // Drops phases too faint or too short to see and keeps one entry per link.
    auto keep = [&out](LinkKey key, FocusLinkPhase p) {
        if (p.opacity > 0.004 && p.reach > 0) {
            auto it =
                std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
            if (it != out.end()) {
                it->second = p;
            } else {
                out.emplace_back(key, p);
            }
        }
    };
    if (focus_) {
        for (const auto& l : focus_->links) {
            keep(linkKey(l.fromId, l.toId), linkPhaseAt(l, t));
        }
    }
    const double k = 1 - kEaseOut(progressOf(t, 0, 0.22));
    for (const auto& l : fadingLinks_) {
        const auto key = linkKey(l.fromId, l.toId);
        keep(key, fadingPhase(key).value_or(FocusLinkPhase{}).faded(k));
    }
    return out;
}

MapCamera ConstellationFocusScene::cameraAt(double t) const {
    if (reduceMotion_) {
        return cameraTo_;
    }
    const double a = kEaseInOutCubic(progressOf(t, 0, 0.66));
    // The ends return the given cameras exactly; interpolateCamera clamps the scale and rebuilds
    // the translation, so it might not reproduce them bit for bit.
    if (a >= 1) {
        return cameraTo_;
    }
    if (a > 0) {
        return interpolateCamera(cameraFrom_, cameraTo_, size_, a);
    }
    return cameraFrom_;
}

}  // namespace kestrova::constellation
