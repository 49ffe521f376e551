// The header row follows what its environment reads: a switch that changes while the row is shown
// (the Labs "Tasks in the header") adds or removes the button at once, and a row that is gone
// stops listening.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/widgets/app_header_actions.h"
#include "core/state/providers.h"
#include "widget_test_support.h"

namespace kestrova::app {
namespace {

class ShowTasksSwitch : public Notifier<bool> {
  public:
    bool build() override { return false; }
};
const auto showTasksSwitch = NotifierProvider<ShowTasksSwitch>({.name = "showTasksSwitch"});

bool hasTasksButton(const AppHeaderActions& row) {
    return std::ranges::any_of(
        row.items(), [](const HeaderItem& i) { return i.kind == HeaderItemKind::tasksButton; });
}

using HeaderEnvironmentTest = testing::WidgetTest;

TEST_F(HeaderEnvironmentTest, TheRowRebuildsWhenTheWatchedSwitchChanges) {
    ProviderContainer container;
    int rebuilds = 0;
    AppHeaderActionsPorts ports;
    ports.readEnvironment = [&] {
        ++rebuilds;
        return AppHeaderEnvironment{.showTasks = container.read(showTasksSwitch)};
    };
    ports.watchEnvironment = [&](std::function<void()> rebuild) {
        return container.listen(showTasksSwitch, [rebuild](bool) { rebuild(); });
    };
    auto row = std::make_unique<AppHeaderActions>(AppHeaderActionsConfig::settings(), ports);
    EXPECT_FALSE(hasTasksButton(*row));
    container.notifier(showTasksSwitch)->setState(true);
    EXPECT_TRUE(hasTasksButton(*row));
    container.notifier(showTasksSwitch)->setState(false);
    EXPECT_FALSE(hasTasksButton(*row));

    row.reset();
    const int before = rebuilds;
    container.notifier(showTasksSwitch)->setState(true);  // must not reach the destroyed row
    EXPECT_EQ(rebuilds, before);
}

}  // namespace
}  // namespace kestrova::app
