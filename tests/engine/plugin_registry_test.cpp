/*
 * Checks that PluginRegistry finds services by interface type, lets a later provide replace an
 * earlier one, and lists plug-ins in request order.
 */
#include "engine/plugin_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::engine {
namespace {

struct Greeter {
    static constexpr const char* kServiceName = "test.Greeter";
    virtual ~Greeter() = default;
    virtual std::string greet() const = 0;
};

struct RealGreeter : Greeter {
    std::string greet() const override { return "real"; }
};

struct FakeGreeter : Greeter {
    std::string greet() const override { return "fake"; }
};

// Has no methods: it only serves as a second interface that nobody provides.
struct Clock {
    static constexpr const char* kServiceName = "test.Clock";
};

TEST(PluginRegistry, ServicesProvidedByPluginsAreFoundAndCanBeReplacedByFakes) {
    PluginRegistry registry;
    EXPECT_EQ(registry.find<Greeter>(), nullptr);

    auto registrar = registry.registrarForPlugin("greeter");
    EXPECT_EQ(registrar->pluginName(), "greeter");
    // No view is involved in this test, so the registrar has none to offer.
    EXPECT_EQ(registrar->view(), nullptr);
    registrar->provide<Greeter>(std::make_shared<RealGreeter>());
    ASSERT_NE(registry.find<Greeter>(), nullptr);
    EXPECT_EQ(registry.find<Greeter>()->greet(), "real");
    // Another interface stays unprovided.
    EXPECT_EQ(registry.find<Clock>(), nullptr);

    // Provided on the registry itself, this takes the place of the service that came through a
    // registrar.
    registry.provide<Greeter>(std::make_shared<FakeGreeter>());
    EXPECT_EQ(registry.find<Greeter>()->greet(), "fake");
}

TEST(PluginRegistry, RemembersTheOrderRegistrarsWereRequested) {
    PluginRegistry registry;
    // The names are deliberately unsorted, and the returned registrars are dropped: requesting one
    // is enough to be listed.
    for (const char* name : {"b", "a", "c"})
        registry.registrarForPlugin(name);
    EXPECT_EQ(registry.registeredPlugins(), (std::vector<std::string>{"b", "a", "c"}));
}

}  // namespace
}  // namespace kestrova::engine
