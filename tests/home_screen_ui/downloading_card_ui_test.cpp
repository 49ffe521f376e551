// The empty list's downloading-notes card: a signed-in profile whose first sync is held shows the
// card (not "No notes yet"), its button runs the download and holds for the password when no pass
// ran, and the card leaves once the first sync is done. A library holding only the untouched
// welcome notes counts as empty while that download runs.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/prompts/ui/downloading_notes_card_view.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "home_ui_support.h"
#include "notes/providers/repository_providers.h"
#include "notes/welcome/welcome_notes.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
namespace fs = std::filesystem;

// The card kept current with the hold, its button running the card's action over fake ports
// (no sync pass runs, no password is stored), as the app's host does over the real ones.
class CardHost : public Gtk::Box {
  public:
    CardHost(ProviderContainer& container, int& syncs)
        : container_(container), card_([this, &syncs] { download(syncs); }) {
        pack_start(card_);
        sub_ = container_.listen(notes::firstSyncStateProvider, [this](const auto&) { update(); });
        update();
    }
    app::DownloadingNotesCard& card() { return card_; }

  private:
    void update() {
        app::DownloadingNotesInput input;
        input.hold = container_.read(notes::firstSyncStateProvider).hold;
        card_.update(input);
    }
    void download(int& syncs) {
        notes::DownloadingNotesCardPorts ports;
        ports.runManualSync = [&syncs]() -> Task<bool> {
            ++syncs;
            co_return false;
        };
        ports.hasEncryptionPassword = []() -> Task<bool> { co_return false; };
        ports.cardShown = [this] { return get_mapped(); };
        spawn(notes::runDownloadingNotesCardAction(
            container_.notifier(notes::firstSyncStateProvider), std::move(ports)));
    }
    ProviderContainer& container_;
    app::DownloadingNotesCard card_;
    ProviderSubscription sub_;
};

class DownloadingCardUi : public HomeUiTest {
  protected:
    DownloadingCardUi() : HomeUiTest(false) {}
};

TEST_F(DownloadingCardUi, AHeldFirstSyncShowsTheCardOnTheEmptyListUntilTheSyncIsDone) {
    const fs::path file = freshFile("downloading-card");
    int syncs = 0;
    CardHost* made = nullptr;
    HomeRig rig(file, 1200, 800, false, {}, [&](HomeHost& host) {
        host.downloadingNotesCard = [&]() -> std::unique_ptr<Gtk::Widget> {
            auto card = std::make_unique<CardHost>(rig.container(), syncs);
            made = card.get();
            return card;
        };
    });
    ASSERT_FALSE(rig.listFilled());
    NoteListView& list = rig.screen().list();
    // Signed out: the usual empty state, no card made.
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(list.emptyStatePainted());

    rig.container().notifier(notes::firstSyncAccountProvider)->set({true, {true}, {false}});
    rig.container().notifier(notes::firstSyncStateProvider)->hold(FirstSyncHold::paused);
    gtk_test::pumpUntil([&] { return made != nullptr && made->get_mapped(); }, 3000);
    ASSERT_NE(made, nullptr);
    Gtk::Widget* frame = gtk_test::findNamed(rig.screen(), "home-downloading-card");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->get_visible());
    EXPECT_FALSE(list.emptyStatePainted());
    EXPECT_EQ(made->card().content().button, std::optional<std::string>("Download now"));
    // 260 to 520 wide, or all the room the list's layer gives it where that is narrower (a
    // fresh list takes its floor of 280, less its own margins).
    ASSERT_NE(frame->get_parent(), nullptr);
    EXPECT_GE(frame->get_allocated_width(),
              std::min(260, frame->get_parent()->get_allocated_width() - 32));
    EXPECT_LE(frame->get_allocated_width(), 520);
    rig.window().queue_draw();
    gtk_test::pump(150);
    auto shot = design::gallery::drawWindow(rig.window());
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "home-downloading-notes");

    // No pass ran and no password is stored: the card asks for it.
    made->card().button().clicked();
    gtk_test::pumpUntil([&] { return made->card().content().button == "Enter password"; }, 3000);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(made->card().content().button, std::optional<std::string>("Enter password"));

    // The first sync completed: back to the usual empty state.
    rig.container().notifier(notes::firstSyncAccountProvider)->set({true, {true}, {true}});
    gtk_test::pumpUntil([&] { return !frame->get_visible(); }, 3000);
    EXPECT_FALSE(frame->get_visible());
    EXPECT_TRUE(list.emptyStatePainted());
}

// A card with nothing to ask (the download runs by itself) shows no button: not even after a
// window around it is shown again as a whole, which shows every child that was only hidden.
TEST_F(DownloadingCardUi, ACardWithNothingToAskShowsNoEmptyButton) {
    Gtk::Window window;
    app::DownloadingNotesCard card([] {});
    window.add(card);
    card.update({});
    window.show_all();
    gtk_test::pump(50);
    EXPECT_FALSE(card.button().get_visible());
    app::DownloadingNotesInput held;
    held.hold = FirstSyncHold::paused;
    card.update(held);
    EXPECT_TRUE(card.button().get_visible());
    EXPECT_EQ(card.button().get_label(), "Download now");
    card.update({});
    window.show_all();
    gtk_test::pump(50);
    EXPECT_FALSE(card.button().get_visible()) << "an empty, unlabelled button";
    window.remove();
}

// Seeded once: the marker answers "not yet" the first time only.
class OnceMarker final : public notes::WelcomeNotesMarker {
  public:
    bool exists() override { return seeded_; }
    void markSeeded() override { seeded_ = true; }

  private:
    bool seeded_ = false;
};

TEST_F(DownloadingCardUi, OnlyUntouchedWelcomeNotesGiveWayToTheCardWhileDownloading) {
    const fs::path file = freshFile("downloading-welcome");
    HomeRig rig(file, 1200, 800, false, {}, [](HomeHost& host) {
        host.downloadingNotesCard = [] { return std::make_unique<Gtk::Label>("Downloading"); };
    });
    notes::WelcomeNotesSeeder seeder(rig.database(), std::make_shared<OnceMarker>(),
                                     []() -> Task<bool> { co_return false; });
    ASSERT_TRUE(runUntilComplete(seeder.run()));
    const auto listed = [&] {
        const auto* data = rig.screen().list().data();
        return data != nullptr ? data->model.visibleThoughtIds.size() : 0U;
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return listed() == 3; }, 5000));
    const auto cardShown = [&] {
        Gtk::Widget* frame = gtk_test::findNamed(rig.screen(), "home-downloading-card");
        return frame != nullptr && frame->get_visible();
    };
    EXPECT_FALSE(cardShown());  // not signed in: the welcome notes are the library

    // Signed in, the first download running: only the card.
    auto account = rig.container().notifier(notes::firstSyncAccountProvider);
    account->set({true, {true}, {false}});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return cardShown() && listed() == 0; }, 3000));
    EXPECT_FALSE(rig.listFilled());

    // One of them edited is the user's own: all three are listed again, the card gone.
    auto repository = rig.container().read(notes::thoughtsRepositoryProvider);
    const std::int64_t first = rig.screen().list().data()->notes->front().id;
    db::Thought edited = *runUntilComplete(repository->getThoughtById(first));
    edited.body += "\nmine now";
    runUntilComplete(repository->updateThought(edited));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return listed() == 3 && !cardShown(); }, 3000));
}

}  // namespace
}  // namespace kestrova::home
