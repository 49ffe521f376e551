/*
 * Collects pushed notes into batches and lets a group of threads prepare them while more are still
 * arriving. One mutex guards the queue, the closed flag and the first failure; a batch taken from
 * the queue is worked on by a single thread without the lock. Batches are also kept in push order,
 * so finish can join the threads and string the results together in that order, whichever batch
 * was done first.
 */
#include "features/settings_screen/data_hub/services/export_note_pipeline.h"

#include <algorithm>

namespace kestrova::settings_data {
namespace {

// Notes handed over at a time: few enough that the threads start while the read goes on, many
// enough that the queue's lock is rarely taken.
constexpr std::size_t kBatchSize = 64;

}  // namespace

ExportNotePipeline::ExportNotePipeline(Prepare prepare, std::size_t threadCount)
    : prepare_(std::move(prepare)) {
    threads_.reserve(threadCount);
    // At least one thread is started even for a count of 0; with none, finish would return no
    // notes.
    for (std::size_t i = 0; i < std::max<std::size_t>(threadCount, 1); ++i) {
        threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
}

// The stop request goes to all threads before the first join, so they wind down together. A thread
// in the middle of a batch completes it first, as the stop is looked at only between batches.
ExportNotePipeline::~ExportNotePipeline() {
    for (auto& t : threads_) {
        t.request_stop();
    }
    wake_.notify_all();
    threads_.clear();  // joined here
}

void ExportNotePipeline::push(db::Thought note) {
    if (!filling_) {
        filling_ = std::make_unique<Batch>();
        filling_->notes.reserve(kBatchSize);
    }
    filling_->notes.push_back(std::move(note));
    if (filling_->notes.size() == kBatchSize) {
        send();
    }
}

void ExportNotePipeline::send() {
    // The raw pointer is taken before the move empties `filling_`. It stays valid when `batches_`
    // grows, because only the owning pointers move.
    Batch* batch = filling_.get();
    {
        const std::lock_guard lock(mutex_);
        batches_.push_back(std::move(filling_));
        queue_.push_back(batch);
    }
    wake_.notify_one();
}

void ExportNotePipeline::work(const std::stop_token& stop) {
    while (true) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !queue_.empty() || closed_; });
            // Closing alone does not end a thread: it goes on taking batches until the queue is
            // empty. A stop request ends it with batches still queued.
            if (stop.stop_requested() || queue_.empty()) {
                return;  // stopped, or closed and drained
            }
            batch = queue_.front();
            queue_.pop_front();
        }
        try {
            batch->prepared.reserve(batch->notes.size());
            for (db::Thought& note : batch->notes) {
                batch->prepared.push_back(prepare_(std::move(note)));
            }
        } catch (...) {
            // An exception leaving the thread function would end the program. The rest of this
            // batch is given up, while other batches go on.
            const std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
    }
}

// May be called once, after the last push, since a joined thread cannot be joined again.
std::vector<PreparedExportNote> ExportNotePipeline::finish() {
    if (filling_ && !filling_->notes.empty()) {
        send();
    }
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        t.join();
    }
    // No lock is needed from here on: the joins make the threads' writes visible.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    std::size_t count = 0;
    for (const auto& batch : batches_) {
        count += batch->prepared.size();
    }
    std::vector<PreparedExportNote> out;
    out.reserve(count);
    // For 150 notes this walks batches of 64, 64 and 22.
    for (auto& batch : batches_) {
        for (auto& note : batch->prepared) {
            out.push_back(std::move(note));
        }
    }
    batches_.clear();
    return out;
}

}  // namespace kestrova::settings_data
