// Reads long pasted text into blocks on a thread of its own and hands each paste back to the
// main loop to land, so a paste of many lines holds the window for the move of its blocks into
// the note, not for reading them. Pastes land in the order they were given: a short one given
// while a long one is read waits behind it.
#pragma once

#include <glibmm/dispatcher.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/note_edit_commands.h"

namespace kestrova::thought_editor::view {

class PastePreparer {
  public:
    // Text this long or longer is read on the thread (a markdown paste's reading): about 35 000
    // short lines, whose paste read and landed in one turn takes some 60 ms. Shorter ones land
    // sooner without the trip.
    static constexpr std::size_t kPreparedBytes = 1024 * 1024;
    // A paste to land. `text` is handed over (a long one is megabytes); `blocks`, with one read
    // ahead, holds its blocks a second time, taken on the thread, for the buffer to keep.
    struct Landing {
        std::string text;
        bool parseMarkdown = false;
        std::shared_ptr<PreparedTextPaste> prepared;
        std::vector<BlockPtr> blocks;
    };
    using Land = std::function<void(Landing landing)>;

    explicit PastePreparer(Land land);
    // Waits for a read under way (its paste is dropped with the view).
    ~PastePreparer();
    PastePreparer(const PastePreparer&) = delete;
    PastePreparer& operator=(const PastePreparer&) = delete;

    // True when the paste goes through here (to land later); false: land it now.
    bool take(const std::string& text, bool parseMarkdown);
    bool pending() const { return !queue_.empty(); }
    // Waits for every paste given and lands them in order (before a close or a save).
    void landAll();

  private:
    struct Job {
        std::string text;
        bool parseMarkdown = false;
        std::mutex mutex;
        bool ready = false;                           // guarded by mutex
        std::shared_ptr<PreparedTextPaste> prepared;  // guarded by mutex
        std::vector<BlockPtr> blocks;                 // guarded by mutex
        std::jthread reader;
    };
    void landReady(bool wait);

    Land land_;
    Glib::Dispatcher readDone_;
    std::deque<std::shared_ptr<Job>> queue_;  // after readDone_: its readers end first
    bool landing_ = false;
};

}  // namespace kestrova::thought_editor::view
