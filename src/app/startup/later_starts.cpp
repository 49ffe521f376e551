/*
 * Turns the arguments of a later start into a LaterStart and passes it to the handler, or queues
 * it until one is set. Receiving and setting share one static state without a lock, so both must
 * stay on the main thread.
 */
#include "app/startup/later_starts.h"

#include <utility>

#include "app/launch_options.h"
#include "app/startup/deep_link.h"

namespace kestrova::app {
namespace {

struct LaterStarts {
    std::function<void(const LaterStart&)> handler;
    std::vector<LaterStart> waiting;
};

LaterStarts& laterStarts() {
    static LaterStarts starts;
    return starts;
}

}  // namespace

LaterStart readLaterStart(const std::vector<std::string>& arguments) {
    // The pointers borrow from `arguments`, which must stay unchanged until parsing is done.
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    LaterStart start;
    start.capture = parseLaunchOptions(static_cast<int>(argv.size()), argv.data()).capture;
    for (const auto& argument : arguments) {
        if (isAppLink(argument)) {
            start.links.push_back(argument);
        }
    }
    return start;
}

void receiveLaterStart(const std::vector<std::string>& arguments) {
    LaterStarts& starts = laterStarts();
    LaterStart start = readLaterStart(arguments);
    if (starts.handler) {
        starts.handler(start);
    } else {
        starts.waiting.push_back(std::move(start));
    }
}

void setLaterStartHandler(std::function<void(const LaterStart&)> handler) {
    LaterStarts& starts = laterStarts();
    starts.handler = std::move(handler);
    if (!starts.handler) {
        return;
    }
    // A copy: the handler may itself set another.
    const auto current = starts.handler;
    // The queue is emptied before the first call, so a start arriving during the replay cannot
    // change the list being walked.
    for (const LaterStart& start : std::exchange(starts.waiting, {})) {
        current(start);
    }
}

}  // namespace kestrova::app
