// The worker thread that owns every llama.cpp object of one engine. It takes requests one at a
// time in arrival order and answers each through the reply sink; the only state it shares with
// the engine is the cancel flag, which it polls while evaluating a prompt or sampling.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "kestro_llama/llama_api.h"
#include "kestro_llama/llama_worker_protocol.h"

namespace kestrova::llama {

class LlamaWorker {
  public:
    // Starts the thread, which initialises the library, then calls `onReady` (on the worker
    // thread) before handling the first request.
    LlamaWorker(std::shared_ptr<const LlamaApi> api,
                std::shared_ptr<std::atomic<int32_t>> cancelFlag, LlamaReplySink sink,
                std::function<void()> onReady);
    // Stops and joins the thread; a request in progress finishes first (cancel it to hurry it).
    ~LlamaWorker();
    LlamaWorker(const LlamaWorker&) = delete;
    LlamaWorker& operator=(const LlamaWorker&) = delete;

    // Thread-safe. Requests after "dispose" are dropped.
    void send(LlamaRequest request);

  private:
    void run(const std::stop_token& stop, std::function<void()> onReady);
    // Returns false when the worker should end.
    bool handle(class LlamaModelState& state, LlamaRequest request);

    std::shared_ptr<const LlamaApi> api_;
    std::shared_ptr<std::atomic<int32_t>> cancel_;
    LlamaReplySink sink_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<LlamaRequest> requests_;
    bool closed_ = false;
    std::jthread thread_;  // last: started after everything it uses exists
};

}  // namespace kestrova::llama
