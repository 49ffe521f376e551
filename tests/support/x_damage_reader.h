// What the X server receives of a window's drawing, read as a client beside the app would: a
// connection of its own, on a thread of its own, asks the server's DAMAGE extension for every
// rectangle drawn into the window or its children (raw rectangles, as they are drawn, each op on
// its own). The app's own clip or invalidation says what it meant to draw; this says what it drew.
// Used by the composed-app benchmarks and by the tests that bound a repaint.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::x_damage {

using Clock = std::chrono::steady_clock;

struct DamagedRect {
    Clock::time_point at;  // when the reader received it
    int x = 0;             // in the window's coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    double area() const { return static_cast<double>(width) * height; }
};

// A run of rectangles as frames: rectangles received less than 4 ms after the previous one
// belong to its frame (a frame's ops reach the server together; frames come 16 ms apart).
struct DamageFigures {
    double pixels = 0;
    double largestFrame = 0;
    int frames = 0;
    // Frames that began more than 50 ms after the last of `keys` before them, and their pixels.
    int lateFrames = 0;
    double latePixels = 0;
};

inline DamageFigures figuresOf(const std::vector<DamagedRect>& rects,
                               const std::vector<Clock::time_point>& keys = {}) {
    constexpr auto gap = std::chrono::milliseconds(4);
    constexpr auto late = std::chrono::milliseconds(50);
    DamageFigures out;
    double frame = 0;
    bool frameLate = false;
    Clock::time_point last{};
    for (const DamagedRect& r : rects) {
        if (out.frames == 0 || r.at - last > gap) {
            ++out.frames;
            frame = 0;
            const auto key = std::upper_bound(keys.begin(), keys.end(), r.at);
            frameLate = key != keys.begin() && r.at - *std::prev(key) > late;
            out.lateFrames += frameLate ? 1 : 0;
        }
        frame += r.area();
        last = r.at;
        out.pixels += r.area();
        out.latePixels += frameLate ? r.area() : 0;
        out.largestFrame = std::max(out.largestFrame, frame);
    }
    return out;
}

class XDamageReader {
  public:
    static constexpr const char* kThreadName = "xdamage-reader";

    // Watches `window` (an X window id) on the display named `displayName` (the app's).
    XDamageReader(unsigned long window, const std::string& displayName) : window_(window) {
        display_ = XOpenDisplay(displayName.c_str());
        if (display_ == nullptr) {
            error_ = "cannot open display " + displayName;
            return;
        }
        int error = 0;
        int major = 1;
        int minor = 1;
        if (XDamageQueryExtension(display_, &eventBase_, &error) == 0 ||
            XDamageQueryVersion(display_, &major, &minor) == 0) {
            error_ = "the X server has no DAMAGE extension";
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
        XSync(display_, False);
        reader_ = std::jthread([this](const std::stop_token& stop) { read(stop); });
    }
    ~XDamageReader() {
        if (reader_.joinable()) {
            reader_.request_stop();
            reader_.join();
        }
        if (display_ != nullptr) {
            XDamageDestroy(display_, damage_);
            XCloseDisplay(display_);
        }
    }
    XDamageReader(const XDamageReader&) = delete;
    XDamageReader& operator=(const XDamageReader&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }

    // Waits until the reader has every rectangle the server has received so far. `appDisplay` is
    // the app's own connection: its queued drawing is sent and handled first.
    void settle(Display* appDisplay) {
        if (appDisplay != nullptr) {
            XSync(appDisplay, False);
        }
        if (!ok()) {
            return;
        }
        std::unique_lock lock(mutex_);
        const long ask = ++syncAsked_;
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return syncDone_ >= ask; });
    }
    // The rectangles received since the last take() (or the start), and forgets them.
    std::vector<DamagedRect> take() {
        std::lock_guard lock(mutex_);
        std::vector<DamagedRect> out;
        out.swap(rects_);
        return out;
    }

  private:
    void read(const std::stop_token& stop) {
        // Named so that the benchmarks leave its CPU out of the app's.
        pthread_setname_np(pthread_self(), kThreadName);
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        while (!stop.stop_requested()) {
            long ask = 0;
            {
                std::lock_guard lock(mutex_);
                ask = syncAsked_;
            }
            if (ask > synced_) {
                // The round trip brings every event the server made before it.
                XSync(display_, False);
            }
            drain();
            if (ask > synced_) {
                synced_ = ask;
                std::lock_guard lock(mutex_);
                syncDone_ = ask;
                changed_.notify_all();
            }
            ::poll(&fd, 1, 5);
        }
    }
    void drain() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != eventBase_ + XDamageNotify) {
                continue;
            }
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            std::lock_guard lock(mutex_);
            rects_.push_back({Clock::now(), notify.area.x, notify.area.y, notify.area.width,
                              notify.area.height});
        }
    }

    unsigned long window_;
    Display* display_ = nullptr;
    Damage damage_ = 0;
    int eventBase_ = 0;
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DamagedRect> rects_;
    long syncAsked_ = 0;
    long syncDone_ = 0;
    long synced_ = 0;  // the reader thread's own
    std::jthread reader_;
};

}  // namespace kestrova::x_damage
