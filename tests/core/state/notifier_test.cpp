/*
 * Checks when a synchronous Notifier tells its listeners of a change and when it is built again.
 * One provider holds a state that can be compared, another a state that cannot, and a family of
 * notifiers watches the latter, so a change there runs on into its members. The providers are
 * shared constants, while each test makes its own container for the state.
 */
#include "core/state/notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state/provider.h"
#include "core/state/provider_container.h"

namespace kestrova {
namespace {

struct SyncIndicatorState {
    std::string issue;
    int pending = 0;
    // Compares issue and pending; through it a report that leaves the state equal stays silent.
    bool operator==(const SyncIndicatorState&) const = default;
};

class SyncIndicatorNotifier : public Notifier<SyncIndicatorState> {
  public:
    SyncIndicatorState build() override { return {}; }
    void reportIssue(std::string message) {
        // Starts from the current state, so pending keeps its value while issue is replaced.
        update([&](SyncIndicatorState s) {
            s.issue = std::move(message);
            return s;
        });
    }
};

const auto syncIndicatorProvider =
    NotifierProvider<SyncIndicatorNotifier>({.name = "syncIndicatorProvider"});

TEST(NotifierTest, SetStateNotifiesOnlyOnChange) {
    ProviderContainer container;
    std::vector<std::string> heard;
    ProviderSubscription subscription =
        container.listen(syncIndicatorProvider,
                         [&](const SyncIndicatorState* previous, const SyncIndicatorState& next) {
                             // previous is a pointer and is checked for null, written as "-". Here
                             // even the first change has a previous state, one with an empty
                             // issue.
                             heard.push_back((previous ? previous->issue : "-") + ">" + next.issue);
                         });
    const auto notifier = container.notifier(syncIndicatorProvider);
    notifier->reportIssue("Cloud sync failed. Please try again.");
    notifier->reportIssue("Cloud sync failed. Please try again.");  // equal: silent
    notifier->reportIssue("");
    EXPECT_EQ(heard, (std::vector<std::string>{">Cloud sync failed. Please try again.",
                                               "Cloud sync failed. Please try again.>"}));
}

// Without operator== every setState counts as a change.
struct Opaque {
    int value = 0;
};
class OpaqueNotifier : public Notifier<Opaque> {
  public:
    Opaque build() override { return {}; }
};

// A per-folder notifier whose build depends on another provider.
class FolderNotifier : public Notifier<std::string> {
  public:
    explicit FolderNotifier(std::string folder) : folder_(std::move(folder)) {}
    std::string build() override;
    int builds = 0;

  private:
    std::string folder_;
};

const auto prefixProvider = NotifierProvider<OpaqueNotifier>({.name = "prefix"});
const auto folderProvider = NotifierProvider<FolderNotifier>::family<std::string>(
    [](const std::string& folder) { return std::make_shared<FolderNotifier>(folder); },
    {.name = "folderProvider"});

// Defined after prefixProvider, which it names. The watch makes a change of the prefix build this
// notifier again, with folder_ kept from construction.
std::string FolderNotifier::build() {
    ++builds;
    return std::to_string(ref().watch(prefixProvider).value) + ":" + folder_;
}

TEST(NotifierTest, OneNotifierPerProviderRebuiltWhenItsInputsChange) {
    ProviderContainer container;
    int opaqueChanges = 0;
    ProviderSubscription opaque =
        container.listen(prefixProvider, [&](const Opaque&) { ++opaqueChanges; });
    ProviderSubscription folder =
        container.listen(folderProvider("inbox"), [](const std::string&) {});
    const auto inbox = container.notifier(folderProvider("inbox"));
    EXPECT_EQ(inbox->state(), "0:inbox");
    EXPECT_NE(inbox, container.notifier(folderProvider("work")));

    container.notifier(prefixProvider)->setState(Opaque{0});
    EXPECT_EQ(opaqueChanges, 1) << "no operator==: always a change";
    container.notifier(prefixProvider)->setState(Opaque{4});
    EXPECT_EQ(container.notifier(folderProvider("inbox")), inbox) << "the same object rebuilds";
    // One first build, then one for each setState, since even Opaque{0} over 0 counts as a change.
    // The listener on the folder makes each rebuild happen at once.
    EXPECT_EQ(inbox->builds, 3);
    EXPECT_EQ(inbox->state(), "4:inbox");
}

}  // namespace
}  // namespace kestrova
