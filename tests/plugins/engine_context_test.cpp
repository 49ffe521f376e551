// The engine context follows the view it was given: its window, its scale, its end.
#include "engine_context/view_engine_context.h"
#include "plugin_test_support.h"

namespace kestrova::platform::plugin {
namespace {

// Drives one context through the whole life of a view: unattached, placed in a window, then
// destroyed. The context is built once and never told of these changes, so each expectation checks
// what it looks up or hears from the view at that moment.
TEST(EngineContext, FollowsTheViewAndItsWindow) {
    KESTROVA_REQUIRE_DISPLAY();
    GtkWidget* view = gtk_event_box_new();
    // Sinking the floating reference makes it the test's own, so the view outlives the window and
    // the final unref decides when it goes.
    g_object_ref_sink(view);
    ViewEngineContext context(view);
    EXPECT_EQ(context.view(), view);
    EXPECT_EQ(context.window(), nullptr) << "not in a window yet";

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view);
    EXPECT_EQ(context.window(), GTK_WINDOW(window));
    EXPECT_EQ(context.scaleFactor(), gtk_widget_get_scale_factor(window));

    std::vector<int> scales;
    auto subscription = context.onScaleFactorChanged([&](int s) { scales.push_back(s); });
    g_object_notify(G_OBJECT(view), "scale-factor");
    EXPECT_EQ(scales, std::vector<int>{context.scaleFactor()});
    subscription.reset();
    g_object_notify(G_OBJECT(view), "scale-factor");
    EXPECT_EQ(scales.size(), 1u) << "no calls after unsubscribing";

    gtk_widget_destroy(window);
    g_object_unref(view);  // the last reference: the view is gone
    EXPECT_EQ(context.view(), nullptr);
    EXPECT_EQ(context.window(), nullptr);
    EXPECT_EQ(context.scaleFactor(), 1);
}

}  // namespace
}  // namespace kestrova::platform::plugin
