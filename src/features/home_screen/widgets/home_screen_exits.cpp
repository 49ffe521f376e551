// Rows that leave the home list stay in place for their exit: the notes that vanished from the
// view since the last rebuild are kept as copies at their old places until their animation ends
// (a move disperses, an archive greys out, anything else slides away). An archive dims its rows
// as soon as it starts; a prediction nobody confirms within 3 s is withdrawn.
#include <glibmm/main.h>

#include <algorithm>

#include "design/motion/motion_clock.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

namespace {

constexpr std::size_t kMaxExitRows = 8;
constexpr int kPredictionMs = 3000;
constexpr int kFrameMs = 16;

// The motion clock: a test that holds it sees an exit stand still between its steps.
double nowMs() {
    return static_cast<double>(design::motionNowUs()) / 1000.0;
}

}  // namespace

void HomeScreen::markMoving(const std::vector<std::int64_t>& ids) {
    moveMarks_.insert(ids.begin(), ids.end());
}

void HomeScreen::predictArchive(const std::vector<std::int64_t>& ids) {
    predictExit(ids, ExitKind::archive);
}

void HomeScreen::predictExit(const std::vector<std::int64_t>& ids, ExitKind kind) {
    const double now = nowMs();
    for (const std::int64_t id : ids) {
        (kind == ExitKind::move ? moveMarks_ : archiveMarks_).insert(id);
        exits_.predict(id, kind, now);
        // A newer prediction replaces the timer of an older one.
        predictionTimers_[id].disconnect();
        predictionTimers_[id] = Glib::signal_timeout().connect(
            [this, id] {
                predictionTimers_.erase(id);
                if (!exits_.isExiting(id)) {
                    archiveMarks_.erase(id);
                    moveMarks_.erase(id);
                    exits_.clearPrediction(id, nowMs());
                    tickExits();
                }
                return false;
            },
            kPredictionMs);
    }
    tickExits();
}

void HomeScreen::clearExitMarks(const std::vector<std::int64_t>& ids) {
    const double now = nowMs();
    for (const std::int64_t id : ids) {
        moveMarks_.erase(id);
        archiveMarks_.erase(id);
        if (auto it = predictionTimers_.find(id); it != predictionTimers_.end()) {
            it->second.disconnect();
            predictionTimers_.erase(it);
        }
        exits_.clearPrediction(id, now);
    }
    tickExits();
}

std::optional<RowMotion> HomeScreen::rowMotion(std::int64_t thoughtId) const {
    if (exits_.empty()) {
        return std::nullopt;
    }
    return exits_.motion(thoughtId, nowMs());
}

std::shared_ptr<NoteListData> HomeScreen::withExits(const std::shared_ptr<NoteListData>& next,
                                                    bool sameView) {
    const double now = nowMs();
    const auto notes = next->notes;
    if (!sameView) {
        // Another view: nothing of the old one plays out here.
        leaving_.clear();
        exits_ = RowExitAnimator();
        moveMarks_.clear();
        archiveMarks_.clear();
        // The notes still are the old view's until the new view's list arrives: that one is
        // the first this view shows, not a change to animate.
        shownNotes_.reset();
        staleNotes_ = notes;
        return next;
    }
    if (!shownNotes_) {
        if (notes != staleNotes_) {
            shownNotes_ = notes;
            staleNotes_.reset();
        }
        return next;
    }
    if (shownNotes_ != notes) {
        std::set<std::int64_t> present;
        for (const db::Thought& t : *notes) {
            present.insert(t.id);
        }
        // More than eight notes gone at once (a folder emptied, a bulk archive) leave without
        // exit rows: a crowd of copies would only hold the list back.
        std::size_t vanished = 0;
        for (const db::Thought& old : *shownNotes_) {
            vanished += present.contains(old.id) || leaving_.contains(old.id) ? 0 : 1;
        }
        for (std::size_t i = 0; i < shownNotes_->size() && vanished <= kMaxExitRows; ++i) {
            const db::Thought& old = (*shownNotes_)[i];
            if (present.contains(old.id) || leaving_.contains(old.id)) {
                continue;
            }
            std::optional<ExitKind> mark;
            if (moveMarks_.erase(old.id) > 0) {
                mark = ExitKind::move;
            } else if (archiveMarks_.erase(old.id) > 0) {
                mark = ExitKind::archive;
            }
            leaving_[old.id] = Leaving{old, i};
            exits_.startExit(old.id, mark, now);
        }
        // A note that came back takes its own row again, from where its exit had got to.
        for (auto it = leaving_.begin(); it != leaving_.end();) {
            if (present.contains(it->first)) {
                exits_.comeBack(it->first, now);
                it = leaving_.erase(it);
            } else {
                ++it;
            }
        }
    }
    shownNotes_ = notes;
    if (leaving_.empty()) {
        return next;
    }
    // The leaving copies at their old places, in the order of those places.
    std::vector<const Leaving*> order;
    for (const auto& [id, leaving] : leaving_) {
        order.push_back(&leaving);
    }
    std::sort(order.begin(), order.end(),
              [](const Leaving* a, const Leaving* b) { return a->index < b->index; });
    auto merged = std::make_shared<std::vector<db::Thought>>();
    merged->reserve(notes->size() + order.size());
    std::size_t from = 0;
    for (const Leaving* leaving : order) {
        while (from < notes->size() && merged->size() < leaving->index) {
            merged->push_back((*notes)[from++]);
        }
        merged->push_back(leaving->thought);
    }
    merged->insert(merged->end(), notes->begin() + static_cast<std::ptrdiff_t>(from), notes->end());
    next->notes = std::move(merged);
    tickExits();
    return next;
}

void HomeScreen::tickExits() {
    if (exitTick_.connected()) {
        return;
    }
    exitTick_ = Glib::signal_timeout().connect(
        [this] {
            const double now = nowMs();
            const std::vector<std::int64_t> done = exits_.collect(now);
            for (const std::int64_t id : done) {
                leaving_.erase(id);
            }
            list_.refreshMotion();
            if (!done.empty()) {
                scheduleRefresh();  // the finished rows go
            }
            if (!exits_.animating(now) && done.empty()) {
                exits_.collect(now);
                return false;
            }
            return true;
        },
        kFrameMs);
}

}  // namespace kestrova::home
