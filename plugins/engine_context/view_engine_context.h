// The engine context over one engine view widget. It holds the view weakly: once the view is
// destroyed it answers null and scale 1.
#pragma once

#include "engine/plugins/engine_context.h"

#include "common/listener_list.h"

#include <gtk/gtk.h>

#include <functional>

namespace kestrova::platform::plugin {

class ViewEngineContext final : public EngineContext {
  public:
    explicit ViewEngineContext(GtkWidget* view);
    ~ViewEngineContext() override;
    ViewEngineContext(const ViewEngineContext&) = delete;
    ViewEngineContext& operator=(const ViewEngineContext&) = delete;

    GtkWidget* view() const override { return view_; }
    GtkWindow* window() const override;
    int scaleFactor() const override;
    Subscription onScaleFactorChanged(std::function<void(int)> listener) override;

  private:
    static void scaleChanged(GObject*, GParamSpec*, gpointer self);

    GtkWidget* view_;
    gulong scaleHandler_ = 0;
    ListenerList<int> listeners_;
};

}  // namespace kestrova::platform::plugin
