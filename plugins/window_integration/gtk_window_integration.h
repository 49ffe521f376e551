// Window integration over the top-level GtkWindow that holds the engine view. It follows the
// window's map, iconify, focus, size and full-screen events, and turns a close request into:
// paused, the app's close handlers finish their work, then the window is destroyed (detached),
// which ends the application once it was the last window.
#pragma once

#include "common/listener_list.h"
#include "engine/plugins/window_integration.h"
#include "window_integration/lifecycle_tracker.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace kestrova::platform::plugin {

class GtkWindowIntegration final : public WindowIntegration {
  public:
    struct Options {
        // How long a close waits for the close handlers before the window goes anyway, so that
        // a handler that never answers cannot keep the window open for good.
        std::chrono::milliseconds closeTimeLimit{10000};
    };

    // Follows the window that holds `view` (now, or once the view is put into one).
    GtkWindowIntegration(GtkWidget* view, Options options);
    explicit GtkWindowIntegration(GtkWidget* view) : GtkWindowIntegration(view, Options{}) {}
    ~GtkWindowIntegration() override;
    GtkWindowIntegration(const GtkWindowIntegration&) = delete;
    GtkWindowIntegration& operator=(const GtkWindowIntegration&) = delete;

    std::optional<AppLifecycleState> lifecycleState() const override { return tracker_.state(); }
    Subscription onLifecycleChanged(LifecycleListener listener) override;
    WindowSize windowSize() const override { return size_; }
    Subscription onWindowSizeChanged(SizeListener listener) override;
    bool isFullscreen() const override { return fullscreen_; }
    void setFullscreen(bool fullscreen) override;
    void toggleFullscreen() override { setFullscreen(!fullscreen_); }
    Subscription onFullscreenChanged(FullscreenListener listener) override;
    Subscription addCloseHandler(CloseHandler handler) override;
    void requestClose() override;
    void keepOpen() override;

    GtkWindow* window() const { return window_; }

  private:
    // What one close has to wait for; shared with the `done` callbacks handed out.
    struct Closing {
        int pending = 0;
        bool finished = false;
        guint timeout = 0;
    };

    void attach(GtkWindow* window);
    void detachFromWindow();
    void refresh();
    void readSize();
    void beginClose();
    void finishClose();

    static void onHierarchyChanged(GtkWidget* view, GtkWidget*, gpointer self);
    static void onMap(GtkWidget*, gpointer self);
    static void onUnmap(GtkWidget*, gpointer self);
    static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void onActive(GObject*, GParamSpec*, gpointer self);
    static void onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);

    GtkWidget* view_;              // weak
    GtkWindow* window_ = nullptr;  // weak
    Options options_;
    WindowFacts facts_;
    LifecycleTracker tracker_;
    WindowSize size_;
    bool fullscreen_ = false;
    std::shared_ptr<Closing> closing_;

    ListenerList<AppLifecycleState> lifecycleListeners_;
    ListenerList<WindowSize> sizeListeners_;
    ListenerList<bool> fullscreenListeners_;
    struct CloseHandlers {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, CloseHandler> byId;
    };
    std::shared_ptr<CloseHandlers> closeHandlers_ = std::make_shared<CloseHandlers>();
};

}  // namespace kestrova::platform::plugin
