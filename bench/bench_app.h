// The harness over the composed app: `MainApp` as runner composes it, in a shown 1280×720
// window on a profile of its own, driven by real key events through XTEST (the X server delivers
// them as a user's). What it reads: every thread's CPU (each thread's own clock, so short keys are
// not lost in 10 ms ticks), the area each frame puts on screen as the X server's DAMAGE reports
// tell a client beside the app, the frames drawn late after a key, the resident memory and the
// main loop's longest stall. Needs a display (run under
// xvfb-run; a window manager makes the window active, which the star map's clock waits for).
#pragma once

#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <gdk/gdkx.h>
#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/main_app.h"
#include "bench_gtk.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/platform/glib_slices_from_malloc.h"  // GLib as the runner starts it
#include "core/platform/long_blocks_mapped.h"       // and malloc
#include "core/platform/stack_trace.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "support/x_damage_reader.h"

namespace kestrova::bench::app_harness {

using Clock = std::chrono::steady_clock;

// Where profile() is, for the removal at exit.
inline std::filesystem::path& profileToRemove() {
    static std::filesystem::path dir;
    return dir;
}

// A fresh profile folder for this process, set before anything reads the user's folders. It goes
// when the process exits (half a gigabyte after a first download of 10k notes; every run left
// one behind); KESTROVA_BENCH_KEEP_PROFILE=1 keeps it to look into.
inline const std::filesystem::path& profile() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("kestrova-bench-app-" + std::to_string(::getpid()));
        const char* keep = std::getenv("KESTROVA_BENCH_KEEP_PROFILE");
        if (keep == nullptr || std::string_view(keep) != "1") {
            profileToRemove() = d;
            std::atexit([] {
                std::error_code error;
                std::filesystem::remove_all(profileToRemove(), error);
            });
        }
        for (const char* sub : {"data", "config", "cache", "state"}) {
            std::filesystem::create_directories(d / sub);
        }
        ::setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (d / "state").c_str(), 1);
        return d;
    }();
    return dir;
}

// GTK as a user's desktop has it: animations on, the caret's blink off (it wakes by design).
inline bool initAppGtk() {
    profile();
    static const bool ok = [] {
        ::setenv("GDK_GL", "disable", 0);
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        auto settings = Gtk::Settings::get_default();
        settings->property_gtk_enable_animations() = true;
        settings->property_gtk_cursor_blink() = false;
        bindMainContext();
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(gdk_x11_display_get_xdisplay(gdk_display_get_default()), &event,
                                   &error, &major, &minor) != 0;
    }();
    return ok;
}

// Lets the loop run on its own for the span, blocking between events as the app's loop does (a
// polling wait would add its own CPU to every figure).
inline void pumpFor(std::chrono::milliseconds span) {
    auto context = Glib::MainContext::get_default();
    bool over = false;
    auto stop = Glib::signal_timeout().connect(
        [&over] {
            over = true;
            return false;
        },
        static_cast<unsigned>(span.count()));
    while (!over) {
        context->iteration(true);
    }
    stop.disconnect();
}

// Runs the loop until `until` holds or `bound` passed.
inline bool pumpUntil(const std::function<bool()>& until, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    auto context = Glib::MainContext::get_default();
    while (!until() && Clock::now() < deadline) {
        while (context->iteration(false)) {
        }
        if (!until()) {
            g_usleep(1000);
        }
    }
    return until();
}

// CPU of every thread of the process, in milliseconds, by the threads' names; "all" is the
// process's own clock (threads that ended count there too).
class ThreadCpu {
  public:
    static std::map<std::string, double> now() {
        std::map<std::string, double> out;
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        out["all"] = toMs(t);
        DIR* dir = ::opendir("/proc/self/task");
        if (dir == nullptr) {
            return out;
        }
        while (dirent* entry = ::readdir(dir)) {
            const pid_t tid = std::atoi(entry->d_name);
            if (tid <= 0) {
                continue;
            }
            // A thread's own clock (as the kernel names it for a thread of this process).
            const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6U);
            if (clock_gettime(clock, &t) != 0) {
                continue;
            }
            std::ifstream comm("/proc/self/task/" + std::string(entry->d_name) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == x_damage::XDamageReader::kThreadName) {
                // The measuring client stands beside the app: its CPU is not the app's.
                out["all"] -= toMs(t);
                continue;
            }
            out[tid == ::getpid() ? std::string("main") : "thread:" + name] += toMs(t);
        }
        ::closedir(dir);
        return out;
    }
    void start() { before_ = now(); }
    // Each thread's CPU since start(), per `per` (keys), into the state's counters.
    void report(benchmark::State& state, double per, const std::string& prefix = "cpu_ms") const {
        for (const auto& [name, ms] : now()) {
            const auto was = before_.find(name);
            const double spent = ms - (was != before_.end() ? was->second : 0.0);
            if (name == "all" || name == "main" || spent >= 0.05 * per) {
                state.counters[prefix + (name == "all" ? "" : "." + name)] = spent / per;
            }
        }
    }
    double allSince() const { return now()["all"] - before_.at("all"); }

  private:
    static double toMs(const timespec& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    std::map<std::string, double> before_;
};

// One line of /proc/self/status in kB: "VmRSS:" the whole resident size, "RssFile:" the part
// that is mapped files (the database's memory map), "RssAnon:" the heaps.
inline long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == field) {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(256, '\n');
    }
    return 0;
}

inline long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(256, '\n');
    }
    return 0;
}

// What the window's frames put on screen, as the X server receives them: a DAMAGE reader on a
// connection of its own (tests/support/x_damage_reader.h) counts every rectangle drawn into the
// toplevel or its children, so a frame counts in full however the app split or clipped it. Per
// frame: its pixels, and the frames drawn more than 50 ms after the last key. Beside it, labelled
// as such, the app's own clip of the toplevel's draws (what GTK meant to repaint).
class DamageMeter {
  public:
    explicit DamageMeter(Gtk::Window& window)
        : window_(&window),
          reader_(gdk_x11_window_get_xid(window.get_window()->gobj()),
                  gdk_display_get_name(gdk_display_get_default())) {
        // What reached the server before the measure is not its.
        reader_.settle(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        reader_.take();
        drawing_ = window.signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) {
                double px = 0;
                cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr->cobj());
                if (list->status == CAIRO_STATUS_SUCCESS) {
                    for (int i = 0; i < list->num_rectangles; ++i) {
                        px += list->rectangles[i].width * list->rectangles[i].height;
                    }
                }
                // KESTROVA_BENCH_TRACE_FRAMES=1: each frame, when after the key and what it drew.
                if (std::getenv("KESTROVA_BENCH_TRACE_FRAMES") != nullptr &&
                    list->status == CAIRO_STATUS_SUCCESS) {
                    std::string rects;
                    for (int i = 0; i < list->num_rectangles; ++i) {
                        const cairo_rectangle_t& r = list->rectangles[i];
                        rects += " " + std::to_string(static_cast<int>(r.width)) + "x" +
                                 std::to_string(static_cast<int>(r.height)) + "+" +
                                 std::to_string(static_cast<int>(r.x)) + "+" +
                                 std::to_string(static_cast<int>(r.y));
                    }
                    std::fprintf(stderr, "frame +%lld ms:%s\n",
                                 static_cast<long long>(
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - lastKey)
                                         .count()),
                                 rects.c_str());
                }
                cairo_rectangle_list_destroy(list);
                clipPixels += px;
                ++clipFrames;
                return false;
            },
            false);
        // KESTROVA_BENCH_TRACE_FRAMES=1 also prints the main thread's CPU in each frame clock
        // cycle (events flushed, layout, paint) and between cycles (timers, the key, the loop).
        if (std::getenv("KESTROVA_BENCH_TRACE_FRAMES") != nullptr && window.get_window()) {
            GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
            const auto before = +[](GdkFrameClock*, gpointer self) {
                auto* meter = static_cast<DamageMeter*>(self);
                if (meter->inCycle_) {
                    return;
                }
                meter->inCycle_ = true;
                const double now = threadCpuMs();
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                std::fprintf(stderr, "  main %.2f ms outside frames; cycle from %ld.%09ld\n",
                             now - meter->cycleEnd_, static_cast<long>(mono.tv_sec), mono.tv_nsec);
                meter->cycleStart_ = now;
            };
            const auto after = +[](GdkFrameClock*, gpointer self) {
                auto* meter = static_cast<DamageMeter*>(self);
                meter->cycleEnd_ = threadCpuMs();
                meter->inCycle_ = false;
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                std::fprintf(
                    stderr, "cycle +%lld ms: main %.2f ms, to %ld.%09ld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - meter->lastKey)
                                               .count()),
                    meter->cycleEnd_ - meter->cycleStart_, static_cast<long>(mono.tv_sec),
                    mono.tv_nsec);
            };
            cycleEnd_ = threadCpuMs();
            for (const char* phase :
                 {"flush-events", "before-paint", "update", "layout", "paint"}) {
                clockHandlers_.push_back(g_signal_connect(clock, phase, G_CALLBACK(before), this));
            }
            clockHandlers_.push_back(
                g_signal_connect(clock, "after-paint", G_CALLBACK(after), this));
            clock_ = clock;
        }
        // KESTROVA_BENCH_TRACE_FRAMES=1 also lists the pointer's events (a scrolled window shows
        // its overlay scrollbar, and animates it for a second, on any motion over it).
        if (std::getenv("KESTROVA_BENCH_TRACE_FRAMES") != nullptr) {
            static bool hookedEvents = false;
            if (!hookedEvents) {
                hookedEvents = true;
                gdk_event_handler_set(
                    +[](GdkEvent* event, gpointer) {
                        const GdkEventType type = event->type;
                        if (type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY ||
                            type == GDK_LEAVE_NOTIFY) {
                            gpointer owner = nullptr;
                            gdk_window_get_user_data(event->any.window, &owner);
                            double x = 0;
                            double y = 0;
                            gdk_event_get_coords(event, &x, &y);
                            std::fprintf(stderr, "event %s%s at %.0f,%.0f on %s's window\n",
                                         type == GDK_MOTION_NOTIFY  ? "motion"
                                         : type == GDK_ENTER_NOTIFY ? "enter"
                                                                    : "leave",
                                         event->any.send_event ? " (sent)" : "", x, y,
                                         owner != nullptr ? G_OBJECT_TYPE_NAME(owner) : "?");
                        }
                        gtk_main_do_event(event);
                    },
                    nullptr, nullptr);
            }
        }
        // KESTROVA_BENCH_TRACE_DAMAGE=1: who invalidates most of the window, with the stack.
        if (std::getenv("KESTROVA_BENCH_TRACE_DAMAGE") != nullptr) {
            static bool hooked = false;
            if (!hooked) {
                hooked = true;
                std::function<void(GtkWidget*, int)> dump = [&dump](GtkWidget* w, int depth) {
                    if (depth > 4) {
                        return;
                    }
                    std::fprintf(
                        stderr, "%*s%s %s %s%dx%d\n", depth * 2, "", G_OBJECT_TYPE_NAME(w),
                        gtk_widget_get_name(w), gtk_widget_get_has_window(w) ? "(own window) " : "",
                        gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w));
                    if (GTK_IS_CONTAINER(w)) {
                        std::vector<GtkWidget*> children;
                        gtk_container_forall(
                            GTK_CONTAINER(w),
                            +[](GtkWidget* c, gpointer out) {
                                static_cast<std::vector<GtkWidget*>*>(out)->push_back(c);
                            },
                            &children);
                        for (GtkWidget* c : children) {
                            dump(c, depth + 1);
                        }
                    }
                };
                dump(GTK_WIDGET(window_->gobj()), 0);
                // Where each shown scrollbar is, and whose it is.
                std::function<void(GtkWidget*)> scrollbars = [&](GtkWidget* w) {
                    if (GTK_IS_SCROLLBAR(w) && gtk_widget_get_mapped(w)) {
                        int x = 0;
                        int y = 0;
                        gtk_widget_translate_coordinates(w, GTK_WIDGET(window_->gobj()), 0, 0, &x,
                                                         &y);
                        std::string owners;
                        for (GtkWidget* p = gtk_widget_get_parent(w); p != nullptr;
                             p = gtk_widget_get_parent(p)) {
                            owners += std::string(" < ") + G_OBJECT_TYPE_NAME(p) + ":" +
                                      gtk_widget_get_name(p);
                        }
                        std::fprintf(stderr, "scrollbar %dx%d+%d+%d%s\n",
                                     gtk_widget_get_allocated_width(w),
                                     gtk_widget_get_allocated_height(w), x, y, owners.c_str());
                    }
                    if (GTK_IS_CONTAINER(w)) {
                        gtk_container_forall(
                            GTK_CONTAINER(w),
                            +[](GtkWidget* c, gpointer self) {
                                (*static_cast<std::function<void(GtkWidget*)>*>(self))(c);
                            },
                            &scrollbars);
                    }
                };
                scrollbars(GTK_WIDGET(window_->gobj()));
                // A scrolled window shows its scroll indicator, and animates it for a second,
                // when its adjustment moves or its range changes.
                const auto adjusted = +[](GSignalInvocationHint* hint, guint, const GValue* values,
                                          gpointer) -> gboolean {
                    auto* a = GTK_ADJUSTMENT(g_value_get_object(&values[0]));
                    std::fprintf(stderr, "adjustment %s: %.1f (of %.1f, page %.1f):\n%s\n",
                                 g_signal_name(hint->signal_id), gtk_adjustment_get_value(a),
                                 gtk_adjustment_get_upper(a), gtk_adjustment_get_page_size(a),
                                 std::getenv("KESTROVA_BENCH_TRACE_DAMAGE")[0] == '2'
                                     ? captureStackTrace().text().c_str()
                                     : "");
                    return TRUE;
                };
                for (const char* name : {"value-changed", "changed"}) {
                    g_signal_add_emission_hook(g_signal_lookup(name, GTK_TYPE_ADJUSTMENT), 0,
                                               adjusted, nullptr, nullptr);
                }
                g_signal_add_emission_hook(
                    g_signal_lookup("size-allocate", GTK_TYPE_WIDGET), 0,
                    +[](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
                        auto* w = GTK_WIDGET(g_value_get_object(&values[0]));
                        auto* a = static_cast<GdkRectangle*>(g_value_get_boxed(&values[1]));
                        GtkAllocation old;
                        gtk_widget_get_allocation(w, &old);
                        const bool moved = a->width != old.width || a->height != old.height ||
                                           a->x != old.x || a->y != old.y;
                        if (a->width * a->height > 100000 || moved) {
                            std::fprintf(
                                stderr, "allocated %s%s %s %dx%d+%d+%d (was %dx%d+%d+%d)\n",
                                gtk_widget_get_has_window(w) ? "(own window) " : "",
                                G_OBJECT_TYPE_NAME(w), gtk_widget_get_name(w), a->width, a->height,
                                a->x, a->y, old.width, old.height, old.x, old.y);
                        }
                        return TRUE;
                    },
                    nullptr, nullptr);
            }
            gdk_window_set_invalidate_handler(
                window.get_window()->gobj(), +[](GdkWindow* w, cairo_region_t* region) {
                    cairo_rectangle_int_t box;
                    cairo_region_get_extents(region, &box);
                    // KESTROVA_BENCH_TRACE_DAMAGE_MIN=<px>: smaller invalidations too.
                    const char* least = std::getenv("KESTROVA_BENCH_TRACE_DAMAGE_MIN");
                    if (least != nullptr ? box.width * box.height >= std::atoi(least)
                                         : box.width * box.height * 16 >
                                               gdk_window_get_width(w) * gdk_window_get_height(w)) {
                        gpointer owner = nullptr;
                        gdk_window_get_user_data(w, &owner);
                        std::fprintf(stderr, "invalidated %dx%d at %d,%d of %s's window:\n%s\n",
                                     box.width, box.height, box.x, box.y,
                                     owner != nullptr ? G_OBJECT_TYPE_NAME(owner) : "?",
                                     std::getenv("KESTROVA_BENCH_TRACE_DAMAGE")[0] == '2'
                                         ? captureStackTrace().text().c_str()
                                         : "");
                    }
                });
        }
    }
    ~DamageMeter() {
        drawing_.disconnect();
        for (gulong handler : clockHandlers_) {
            g_signal_handler_disconnect(clock_, handler);
        }
        // The tracing hooks (set once for the process) stay; only this window's handler goes.
        if (std::getenv("KESTROVA_BENCH_TRACE_DAMAGE") != nullptr) {
            gdk_window_set_invalidate_handler(window_->get_window()->gobj(), nullptr);
        }
    }
    DamageMeter(const DamageMeter&) = delete;
    DamageMeter& operator=(const DamageMeter&) = delete;

    void keyed() {
        lastKey = Clock::now();
        keys_.push_back(lastKey);
        if (std::getenv("KESTROVA_BENCH_TRACE_FRAMES") != nullptr) {
            std::fprintf(stderr, "key\n");
        }
    }
    // Reads what the server received until now (the reader's rectangles since the start).
    const x_damage::DamageFigures& read() {
        reader_.settle(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        for (const x_damage::DamagedRect& r : reader_.take()) {
            if (std::getenv("KESTROVA_BENCH_TRACE_FRAMES") != nullptr) {
                std::fprintf(
                    stderr, "x damage +%lld ms: %dx%d+%d+%d\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(r.at - lastKey)
                            .count()),
                    r.width, r.height, r.x, r.y);
            }
            rects_.push_back(r);
        }
        figures_ = x_damage::figuresOf(rects_, keys_);
        return figures_;
    }
    // Per key: the X server's figures, then the app's own clip.
    void report(benchmark::State& state, double keys, double windowPx) {
        const x_damage::DamageFigures& x = read();
        if (!reader_.ok()) {
            state.SkipWithError(reader_.error().c_str());
            return;
        }
        state.counters["damage_px_per_key"] = x.pixels / keys;
        state.counters["largest_frame_px"] = x.largestFrame;
        state.counters["window_px"] = windowPx;
        state.counters["frames_per_key"] = x.frames / keys;
        state.counters["late_frames_per_key"] = x.lateFrames / keys;
        state.counters["late_damage_px_per_key"] = x.latePixels / keys;
        state.counters["app_clip_px_per_key"] = clipPixels / keys;
    }
    bool ok() const { return reader_.ok(); }
    const std::string& error() const { return reader_.error(); }

    // The app's own clip of the toplevel's draws (not what reached the screen).
    double clipPixels = 0;
    double clipFrames = 0;
    Clock::time_point lastKey = Clock::now();

  private:
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    Gtk::Window* window_;
    x_damage::XDamageReader reader_;
    std::vector<Clock::time_point> keys_;
    std::vector<x_damage::DamagedRect> rects_;
    x_damage::DamageFigures figures_;
    sigc::connection drawing_;
    GdkFrameClock* clock_ = nullptr;
    std::vector<gulong> clockHandlers_;
    double cycleStart_ = 0;
    double cycleEnd_ = 0;
    bool inCycle_ = false;
};

inline Display* xDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// One key pressed and released through the X server, as a keyboard sends it.
inline void xKey(unsigned keysym) {
    const KeyCode code = XKeysymToKeycode(xDisplay(), keysym);
    XTestFakeKeyEvent(xDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(xDisplay(), code, False, CurrentTime);
    XFlush(xDisplay());
}

// Keys held together (Control, o), pressed in order and let go in reverse.
inline void xKeys(std::initializer_list<unsigned> keysyms) {
    for (unsigned keysym : keysyms) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), keysym), True, CurrentTime);
    }
    for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), *k), False, CurrentTime);
    }
    XFlush(xDisplay());
}

// The pointer at (x, y) of `widget`, through the X server.
inline void xPointerTo(Gtk::Widget& widget, int x, int y) {
    Gtk::Widget* top = widget.get_toplevel();
    int wx = 0, wy = 0, ox = 0, oy = 0;
    widget.translate_coordinates(*top, x, y, wx, wy);
    top->get_window()->get_origin(ox, oy);
    XTestFakeMotionEvent(xDisplay(), -1, ox + wx, oy + wy, CurrentTime);
    XSync(xDisplay(), False);
}

inline void xClick(Gtk::Widget& widget) {
    xPointerTo(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2);
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    XSync(xDisplay(), False);
}

// Depth first over every widget under `widget` (internal children too).
inline void forEachWidget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (GTK_IS_CONTAINER(widget)) {
        std::vector<GtkWidget*> children;
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer out) {
                static_cast<std::vector<GtkWidget*>*>(out)->push_back(child);
            },
            &children);
        for (GtkWidget* child : children) {
            forEachWidget(child, visit);
        }
    }
}

// The first shown widget of type W in `window` that `matches`.
template <typename W>
W* findShown(Gtk::Window& window, const std::function<bool(W&)>& matches) {
    W* found = nullptr;
    forEachWidget(GTK_WIDGET(window.gobj()), [&](GtkWidget* w) {
        if (found != nullptr || !gtk_widget_get_mapped(w)) {
            return;
        }
        if (auto* typed = dynamic_cast<W*>(Glib::wrap(w)); typed != nullptr && matches(*typed)) {
            found = typed;
        }
    });
    return found;
}

// The composed app in a shown window: what runner's engine view hosts.
struct ComposedApp {
    Gtk::Window window;
    std::unique_ptr<app::MainApp> app;

    explicit ComposedApp(design::ThemeStartupSnapshot theme = {}) {
        appRouter().go("/");
        window.set_default_size(1280, 720);
        app = std::make_unique<app::MainApp>(theme, window.gobj(), nullptr);
        window.add(*Glib::wrap(app->rootWidget()));
        window.show_all();
        window.present();
    }
    ~ComposedApp() {
        runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
        appRouter().go("/");
        drainMainLoop();
        window.remove();
        app.reset();
        drainMainLoop();
    }
    ComposedApp(const ComposedApp&) = delete;
    ComposedApp& operator=(const ComposedApp&) = delete;

    double windowPx() const {
        return static_cast<double>(window.get_allocated_width()) * window.get_allocated_height();
    }
    // Until the window is active (a window manager gives it the focus) and nothing queued is left.
    bool settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500)) {
        pumpUntil([this] { return window.is_active(); }, std::chrono::seconds(10));
        pumpFor(quiet);
        return window.is_active();
    }
};

}  // namespace kestrova::bench::app_harness
