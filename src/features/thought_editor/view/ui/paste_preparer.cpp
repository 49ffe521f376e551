/*
 * Queues pastes and lands them from the front, so order holds even when a later one is ready
 * first. A long markdown paste gets a reader thread that fills its job under a lock and wakes the
 * main loop; a short one joins the queue, already ready, only when others wait.
 */
#include "features/thought_editor/view/ui/paste_preparer.h"

#include <utility>

namespace kestrova::thought_editor::view {

PastePreparer::PastePreparer(Land land) : land_(std::move(land)) {
    readDone_.connect([this] { landReady(false); });
}

PastePreparer::~PastePreparer() {
    queue_.clear();  // joins the readers while the dispatcher they wake still stands
}

bool PastePreparer::take(const std::string& text, bool parseMarkdown) {
    const bool longRead = parseMarkdown && text.size() >= kPreparedBytes;
    // A short paste with nothing ahead of it is left to the caller.
    if (!longRead && queue_.empty()) {
        return false;
    }
    auto job = std::make_shared<Job>();
    job->text = text;
    job->parseMarkdown = parseMarkdown;
    if (longRead) {
        // The reader holds the job, not this object; it is joined before this object goes.
        job->reader = std::jthread([job = job.get(), done = &readDone_] {
            auto prepared = prepareTextPaste(job->text);
            std::vector<BlockPtr> blocks = prepared->document.blocks();
            {
                const std::lock_guard lock(job->mutex);
                job->prepared = std::move(prepared);
                job->blocks = std::move(blocks);
                job->ready = true;
            }
            // Sent after the lock is released and ready is set, so the woken loop finds the
            // result.
            done->emit();
        });
    } else {
        job->ready = true;
    }
    queue_.push_back(std::move(job));
    return true;
}

void PastePreparer::landAll() {
    landReady(true);
}

void PastePreparer::landReady(bool wait) {
    if (landing_) {
        return;  // a paste landing now gives another: it lands after this one, in order
    }
    landing_ = true;
    while (!queue_.empty()) {
        const auto job = queue_.front();
        if (wait && job->reader.joinable()) {
            job->reader.join();
        }
        Landing landing;
        {
            const std::lock_guard lock(job->mutex);
            if (!job->ready) {
                // Stops at the first unread paste instead of skipping it, which keeps the order.
                break;
            }
            landing.prepared = std::move(job->prepared);
            landing.blocks = std::move(job->blocks);
        }
        if (job->reader.joinable()) {
            // The reader may still be finishing after it set ready, so it is joined before the job
            // goes.
            job->reader.join();
        }
        queue_.pop_front();
        landing.text = std::move(job->text);
        landing.parseMarkdown = job->parseMarkdown;
        land_(std::move(landing));
    }
    landing_ = false;
}

}  // namespace kestrova::thought_editor::view
