// The home's layout when its window shows everything at once (the app's show_all once it is
// built): the rail, the sidebar and the phone parts keep the layout of the window's size from
// the first frame, rather than all drawing until the first allocation set them right.
#include "home_ui_support.h"
#include "support/widget_lookup.h"

namespace kestrova::home::testing {
namespace {

class FirstFrameLayoutUi : public HomeUiTest {
  protected:
    FirstFrameLayoutUi() : HomeUiTest(false) {}
};

TEST_F(FirstFrameLayoutUi, ShowAllKeepsTheLayoutOfTheWindowsSize) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool rail;
        bool sidebar;
    };
    for (const Case& c :
         {Case{"narrow desktop", 900, 700, true, false},
          Case{"wide desktop", 1400, 800, false, true}, Case{"phone", 500, 800, false, false}}) {
        SCOPED_TRACE(c.name);
        auto database = std::make_shared<db::AppDatabase>(freshFile("first-frame").string());
        db::installSchemaCreation(*database);
        auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([database](Ref&) { return database; })});
        Gtk::Window window;
        window.set_default_size(c.width, c.height);
        auto screen = std::make_unique<HomeScreen>(*container, HomeHost{});
        window.add(*screen);
        window.show_all();
        const auto shown = [&](const char* name) {
            Gtk::Widget* widget = gtk_test::findNamed(window, name);
            return widget != nullptr && widget->get_visible();
        };
        // Before any allocation or frame.
        EXPECT_EQ(shown("desktop-rail"), c.rail);
        EXPECT_EQ(shown(FolderSidebar::kName), c.sidebar);
        window.present();
        gtk_test::pump(200);
        EXPECT_EQ(shown("desktop-rail"), c.rail);
        EXPECT_EQ(shown(FolderSidebar::kName), c.sidebar);
        window.remove();
        screen.reset();
        gtk_test::pump(50);
        container.reset();
        runUntilComplete(database->close());
    }
}

}  // namespace
}  // namespace kestrova::home::testing
