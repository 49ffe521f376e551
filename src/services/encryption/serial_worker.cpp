/*
 * Callers and one thread share a queue under mutex_: post() fills it, loop() drains it, and the
 * destructor requests a stop, then joins.
 */
#include "services/encryption/serial_worker.h"

#include "services/encryption/named_worker.h"

namespace kestrova::services {

SerialWorker::~SerialWorker() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
}

void SerialWorker::post(UniqueFunction<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // Tested under the mutex, so two simultaneous first posts cannot both start a thread.
        if (!thread_.joinable()) {
            thread_ = std::jthread([this](std::stop_token stop) { loop(std::move(stop)); });
        }
    }
    wake_.notify_one();
}

void SerialWorker::loop(std::stop_token stop) {
    nameCurrentThread(name_);
    for (;;) {
        UniqueFunction<void()> job;
        {
            std::unique_lock lock(mutex_);
            // Queued jobs still run after a stop: their callers wait for them.
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so post() never waits for a running job; an exception
        // escaping here would terminate the process.
        job();
    }
}

}  // namespace kestrova::services
