// The start pane's actions of features registered from elsewhere: none without a host, each
// while its host's switch is on, and a change of switch announced through the holder.
#include <gtest/gtest.h>

#include "core/state/provider_container.h"
#include "features/home_screen/services/start_pane_hosts.h"

namespace kestrova::home {
namespace {

using K = StartPaneActionKind;

struct FakeChat : AiChatStartHost {
    bool enabled = true;
    bool aiSurfacesEnabled() const override { return enabled; }
    void openChat() override {}
};

struct FakeStarMap : StarMapStartHost {
    bool on = true;
    bool starMapSwitchedOn() const override { return on; }
    void openStarMap(std::optional<StarMapLaunchBox>, std::function<void()>) override {}
};

TEST(StartPaneHosts, ActionsShowOnlyForARegisteredHostThatIsSwitchedOn) {
    ProviderContainer container;
    std::vector<std::vector<K>> seen;
    auto subscription = container.listen(
        startPaneHostsProvider,
        [&](const StartPaneHosts& hosts) { seen.push_back(startPaneActions(hosts)); }, true);
    auto hosts = container.notifier(startPaneHostsProvider);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back(), (std::vector<K>{K::newNote, K::searchNotes}));

    auto chat = std::make_shared<FakeChat>();
    auto map = std::make_shared<FakeStarMap>();
    hosts->setStarMap(map);
    hosts->setAiChat(chat);
    EXPECT_EQ(seen.back(), (std::vector<K>{K::newNote, K::searchNotes, K::askAi, K::starMap}));

    // A switch turned off is only seen once the host says so.
    chat->enabled = false;
    const std::size_t before = seen.size();
    hosts->refresh();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back(), (std::vector<K>{K::newNote, K::searchNotes, K::starMap}));

    hosts->setStarMap(nullptr);
    EXPECT_EQ(seen.back(), (std::vector<K>{K::newNote, K::searchNotes}));
}

}  // namespace
}  // namespace kestrova::home
