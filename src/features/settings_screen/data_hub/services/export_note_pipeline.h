// Turns the exported notes' rows into archive entries (base name, Markdown, deflated bytes) on
// worker threads while the rows are still being read, so the read, the Markdown and the deflate
// overlap instead of running one after another. Names are made unique afterwards, in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/gen/thoughts.h"
#include "features/settings_screen/data_hub/services/export_deflate.h"

namespace kestrova::settings_data {

struct PreparedExportNote {
    std::int64_t id = 0;
    std::optional<std::string> syncId;
    std::optional<std::int64_t> riverId;
    // Links to other notes ("[[label|id]]"), pointed at their files once every name is known;
    // such a note is deflated with the archive instead of ahead.
    bool hasNoteLinks = false;
    std::string entryName;  // "<folder path>/<unique name>.md", once claimed
    std::string baseName;   // before it is made unique in its folder
    std::string foldedBaseName;
    std::string markdown;
    DeflatedBytes deflated;
};

class ExportNotePipeline {
  public:
    using Prepare = std::function<PreparedExportNote(db::Thought&&)>;

    // `prepare` runs on the pipeline's threads and must be safe to call from several at once.
    ExportNotePipeline(Prepare prepare, std::size_t threadCount);
    // Stops and joins the threads; notes not yet prepared are dropped.
    ~ExportNotePipeline();
    ExportNotePipeline(const ExportNotePipeline&) = delete;
    ExportNotePipeline& operator=(const ExportNotePipeline&) = delete;

    // From one thread at a time (the reader).
    void push(db::Thought note);
    // Waits for every pushed note (blocks: call it off the main loop) and gives them in push
    // order. Rethrows the first failure of `prepare`.
    std::vector<PreparedExportNote> finish();

  private:
    struct Batch {
        std::vector<db::Thought> notes;
        std::vector<PreparedExportNote> prepared;
    };
    void work(const std::stop_token& stop);
    void send();

    Prepare prepare_;
    std::unique_ptr<Batch> filling_;
    std::vector<std::unique_ptr<Batch>> batches_;  // push order; read once the threads are done
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Batch*> queue_;
    bool closed_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> threads_;  // last member: they stop before the rest goes
};

}  // namespace kestrova::settings_data
