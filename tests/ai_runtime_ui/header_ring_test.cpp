// The header's download ring over the container's real downloads: two downloads held halfway by
// the hub stand-in show "40% +1", and the ring goes once both files are in place.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/prefs/preferences_provider.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/services/model_status_texts.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"
#include "standin_modelhub.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
#include "ui/harness/ui_harness.h"

// Xlib's macros would rename the names below (and in the files built after this one).
#undef Status
#undef None

namespace kestrova::ai {
namespace {

namespace fs = std::filesystem;
using Status = LocalModelDownloadStatus;
const fs::path kArtifacts = KESTROVA_ARTIFACT_DIR;

// Collects visible buttons with exactly this label in tree order, so the first result belongs to
// the topmost row when rows are packed in order.
void collectButtons(Gtk::Widget& widget, const std::string& label, std::vector<Gtk::Button*>& out) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget);
        button && button->get_visible() && button->get_label() == label) {
        out.push_back(button);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectButtons(*child, label, out);
        }
    }
}

std::vector<Gtk::Button*> buttonsLabelled(Gtk::Widget& root, const std::string& label) {
    std::vector<Gtk::Button*> out;
    collectButtons(root, label, out);
    return out;
}

TEST(HeaderRing, FollowsTwoRealDownloads) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    kestrova::testing::UiHarnessOptions options;
    options.dataHome = kArtifacts / "data";
    options.width = 320;
    options.height = 60;
    kestrova::testing::UiHarness harness(options);

    kestrova::testing::TempDir dir;
    std::string content = kestrova::testing::ggufShapedBytes(300000, [](auto) { return 'm'; });
    const fs::path sample = dir.path() / "sample";
    std::ofstream(sample, std::ios::binary) << content;
    // The sample is written just to be hashed. Both hub files have the same content, so one digest
    // serves for both.
    const std::string digest = *sha256OfFile(sample);
    standin::StandinModelHub hub;
    hub.addFile("/m/a.gguf", content);
    hub.addFile("/m/b.gguf", content);
    standin::ModelHubSwitches holding;
    // 120000 of 300000 bytes is 40 percent. Both downloads stop there until the hub releases them,
    // which gives the test a steady state to look at.
    holding.holdAfter = 120000;  // 40 %
    hub.setSwitches(holding);

    const auto offered = offeredLocalChatModels();
    // Needs at least two offered models. The first id becomes a.gguf and the second b.gguf, and
    // the test cancels the first.
    const std::vector<std::string> ids{offered[0].id, offered[1].id};
    // Refers to the hub and the content, which are declared before the container and so outlive
    // it; the digest and the ids are copied.
    auto catalog = [&hub, &content, digest, ids] {
        auto entries = localChatModelCatalog();
        for (auto& entry : entries) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (entry.id == ids[i]) {
                    entry.fileName = i == 0 ? "a.gguf" : "b.gguf";
                    entry.fileSizeBytes = static_cast<std::int64_t>(content.size());
                    // Uses the file name set two lines earlier, so the order of these assignments
                    // matters.
                    entry.downloadUrl = hub.baseUrl() + "/m/" + entry.fileName;
                    entry.sha256 = digest;
                }
            }
        }
        return entries;
    };
    DeviceHardwareProfile roomy;
    roomy.totalMemoryBytes = 64LL << 30;
    roomy.gpuMemoryBytes = 48LL << 30;
    roomy.processorCount = 8;
    ProviderContainer container({
        preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(dir.path())),
        llamaAvailableProvider.overrideWithValue(true),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        modelInstallationServiceProvider.overrideWith([&dir, catalog](Ref&) {
            return std::make_shared<ModelInstallationService>(
                std::make_shared<GgufModelStore>(dir.path() / "models", nullptr), catalog);
        }),
    });

    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL);
    auto glyph = makeLocalModelDownloadGlyph(container);
    // A plain pointer into the widget that glyph owns, valid as long as glyph is.
    auto* ring = dynamic_cast<LocalModelDownloadIndicator*>(glyph.get());
    ASSERT_NE(ring, nullptr);
    header.pack_end(*glyph, Gtk::PACK_SHRINK);
    harness.show(header);
    // With no download running the ring must be hidden, not empty.
    EXPECT_FALSE(ring->get_visible());

    auto downloads = container.notifier(localModelDownloadsProvider);
    // Counted so the test ends only after both runs have returned (their last step is posted
    // to the main loop after the state turns ready).
    int returned = 0;
    // Takes everything as parameters and captures nothing: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object. The counter is a pointer to a local, so
    // the test has to wait for the runs to return.
    const auto download = [](decltype(downloads) notifier, std::string id,
                             int* counter) -> Task<void> {
        co_await notifier->ensureDownload(std::move(id));
        // Reached after a cancelled download too, which is how the test can expect the count to be
        // 1 after the cancel below.
        ++*counter;
    };
    for (const auto& id : ids) {
        spawn(download(downloads, id, &returned), "test download");
    }
    // The container is read again on each attempt, and both downloads must stand at 40 at once.
    ASSERT_TRUE(harness.runUntil([&] {
        const auto active = container.read(activeLocalModelDownloadsProvider);
        return active.size() == 2 && active[0].percent == 40 && active[1].percent == 40;
    })) <<
        [&] {
            // Built only when the assertion fails: lists id, status number, percent and message
            // for both models.
            std::string states;
            for (const auto& id : ids) {
                const auto s = downloads->stateFor(id);
                states += id + ":" + std::to_string(static_cast<int>(s.status)) + ":" +
                          std::to_string(s.percent) + ":" + s.message.value_or("") + " ";
            }
            return states;
        }();
    EXPECT_TRUE(ring->get_visible());
    // With two downloads the tooltip names the first offered model.
    EXPECT_EQ(ring->get_tooltip_text(), "Downloading " + offered[0].displayName + " · 40%");
    harness.waitForNextFrame();
    harness.savePng(kArtifacts / "header-ring-real-downloads.png");

    // A press on the ring opens the downloads; the first row's "Cancel" stops that one only.
    gtk_test::clickCentre(GTK_WIDGET(ring->gobj()));
    Gtk::Window* dialog = nullptr;
    // The press returns no dialog, so it is searched for by title among the open windows.
    ASSERT_TRUE(harness.runUntil([&] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (w->get_visible() && w->get_title() == kDownloadsDialogTitle)
                dialog = w;
        return dialog != nullptr;
    }));
    std::vector<Gtk::Button*> cancels;
    // The buttons are collected afresh on each attempt, because the rows may appear after the
    // window does.
    ASSERT_TRUE(harness.runUntil([&] {
        cancels = buttonsLabelled(*dialog, "Cancel");
        return cancels.size() == 2;
    }));
    // A new button has no final position yet, and a click on its centre would land elsewhere.
    gtk_test::waitLaidOut(GTK_WIDGET(cancels[0]->gobj()));
    gtk_test::clickCentre(GTK_WIDGET(cancels[0]->gobj()));
    // Waits for the state and the returned run together, so the cancelled download has really
    // ended before it is started again below.
    ASSERT_TRUE(harness.runUntil([&] {
        return downloads->stateFor(ids[0]).status == Status::notInstalled && returned == 1;
    })) << static_cast<int>(downloads->stateFor(ids[0]).status);
    // All 120000 bytes received before the hold are kept, which is what the later download builds
    // on.
    EXPECT_EQ(downloads->stateFor(ids[0]).partialBytes, 120000);
    // A cancel by the user is not an error and leaves no message.
    EXPECT_EQ(downloads->stateFor(ids[0]).message, std::nullopt);
    EXPECT_TRUE(harness.runUntil([&] { return buttonsLabelled(*dialog, "Cancel").size() == 1; }))
        << "the dialog follows the downloads that still run";
    // The second download must be untouched by the cancel and still held at 40.
    EXPECT_EQ(downloads->stateFor(ids[1]).percent, 40);
    dialog->close();

    // Lets the held download run on. The switches are cleared before the next start, so the
    // resumed request is not held as well.
    hub.releaseHeld();
    hub.setSwitches({});
    // The cancelled one goes on from what it kept.
    spawn(download(downloads, ids[0], &returned), "test download");
    ASSERT_TRUE(harness.runUntil([&] {
        return downloads->stateFor(ids[0]).status == Status::ready &&
               downloads->stateFor(ids[1]).status == Status::ready;
    })) << static_cast<int>(downloads->stateFor(ids[0]).status);
    // Three runs in all: the cancelled one, the second model's and the resumed one.
    EXPECT_TRUE(harness.runUntil([&] { return returned == 3; }));
    const auto ranges = hub.requests();
    // The range asks for everything from offset 120000 on, the remaining 180000 bytes. Without it
    // the file could have been fetched again from the start and the test would not notice.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=120000-"), ranges.end());
    EXPECT_FALSE(ring->get_visible());
    EXPECT_TRUE(container.read(anyLocalChatModelInstalledProvider));
    // Takes the glyph out of the box before either is destroyed at the end of the test.
    header.remove(*glyph);
}

// The wizard's own buttons: a download started there and cancelled there
// goes back to the model view, which names what was kept, and the next download goes on from it.
TEST(HeaderRing, TheWizardCancelsItsDownloadAndNamesWhatWasKept) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    kestrova::testing::UiHarnessOptions options;
    options.dataHome = kArtifacts / "data";
    kestrova::testing::UiHarness harness(options);
    kestrova::testing::TempDir dir;
    std::string content = kestrova::testing::ggufShapedBytes(300000, [](auto) { return 'w'; });
    std::ofstream(dir.path() / "sample", std::ios::binary) << content;
    const std::string digest = *sha256OfFile(dir.path() / "sample");
    standin::StandinModelHub hub;
    hub.addFile("/m/a.gguf", content);
    standin::ModelHubSwitches holding;
    holding.holdAfter = 120000;
    hub.setSwitches(holding);
    // One model is enough here; the other catalogue entries keep their own addresses and are not
    // downloaded.
    const auto model = offeredLocalChatModels().front();
    auto catalog = [&hub, &content, digest, id = model.id] {
        auto entries = localChatModelCatalog();
        for (auto& entry : entries) {
            if (entry.id == id) {
                entry.fileName = "a.gguf";
                entry.fileSizeBytes = static_cast<std::int64_t>(content.size());
                entry.downloadUrl = hub.baseUrl() + "/m/a.gguf";
                entry.sha256 = digest;
            }
        }
        return entries;
    };
    DeviceHardwareProfile roomy;
    roomy.totalMemoryBytes = 64LL << 30;
    roomy.gpuMemoryBytes = 48LL << 30;
    roomy.processorCount = 8;
    ProviderContainer container({
        preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(dir.path())),
        llamaAvailableProvider.overrideWithValue(true),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        modelInstallationServiceProvider.overrideWith([&dir, catalog](Ref&) {
            return std::make_shared<ModelInstallationService>(
                std::make_shared<GgufModelStore>(dir.path() / "models", nullptr), catalog);
        }),
    });
    Gtk::Box anchor;
    harness.show(anchor);
    LocalAiWizardHost host;
    // Names the redirected model as the chat's own, so the wizard shows it without a card being
    // picked.
    host.currentModelId = [id = model.id] { return id; };
    auto* card = showLocalAiSetupWizard(anchor, container, host);
    // Waits until the first button with this label is there and usable, then clicks it. On a
    // timeout it returns false, so the ASSERT at the caller shows which press failed.
    const auto press = [&](const std::string& label) {
        std::vector<Gtk::Button*> found;
        if (!harness.runUntil([&] {
                // Searched again on each attempt, so the click uses a pointer found just before it
                // and not one from an earlier view.
                found = buttonsLabelled(*card, label);
                return !found.empty() && found[0]->is_sensitive();
            })) {
            return false;
        }
        found[0]->clicked();
        return true;
    };
    auto downloads = container.notifier(localModelDownloadsProvider);
    ASSERT_TRUE(press("Choose local AI"));
    // The button's label follows the network this machine reports.
    ASSERT_TRUE(harness.runUntil([&] { return !buttonsLabelled(*card, "Back").empty(); }));
    // Uses whichever network label is on screen and otherwise the plain one, such as "Download
    // Orvel". The second start presses the same label, so it relies on the network staying the
    // same during the test.
    const std::string start = !buttonsLabelled(*card, "Download anyway").empty() ? "Download anyway"
                              : !buttonsLabelled(*card, "Download on mobile data").empty()
                                  ? "Download on mobile data"
                                  : "Download " + model.displayName;
    ASSERT_TRUE(press(start));
    // 40 percent is the hold point again, so the cancel comes while a known number of bytes is on
    // disk.
    ASSERT_TRUE(harness.runUntil([&] { return downloads->stateFor(model.id).percent == 40; }));
    ASSERT_TRUE(press("Cancel download"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return downloads->stateFor(model.id).status == Status::notInstalled; }));
    // The expected text comes from the kept state, so the wizard and the state have to agree. It
    // is checked for a value before it is dereferenced in the search below.
    const auto note = partialDownloadNote(downloads->stateFor(model.id));
    ASSERT_TRUE(note);
    ASSERT_TRUE(harness.runUntil([&] {
        // Goes through the card with its own stack and compares the label texts. Unlike the button
        // search it does not look at visibility.
        std::vector<Gtk::Widget*> pending{card};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            if (auto* label = dynamic_cast<Gtk::Label*>(widget);
                label && label->get_text() == *note)
                return true;
            if (auto* box = dynamic_cast<Gtk::Container*>(widget))
                for (auto* child : box->get_children())
                    pending.push_back(child);
        }
        return false;
    })) << "the wizard names the kept download: "
        << *note;
    harness.waitForNextFrame();
    harness.savePng(kArtifacts / "wizard-cancelled-download.png");

    hub.releaseHeld();
    // Back to the defaults before the second start, so that the hub does not stop it at 120000
    // bytes again.
    hub.setSwitches({});
    ASSERT_TRUE(press(start));
    ASSERT_TRUE(
        harness.runUntil([&] { return downloads->stateFor(model.id).status == Status::ready; }));
    const auto ranges = hub.requests();
    // Proves that the wizard's second download asked for the rest of the file from offset 120000,
    // in line with what its note had promised.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=120000-"), ranges.end());
    if (auto* dialog = dynamic_cast<Gtk::Window*>(card->get_toplevel()))
        dialog->close();
}

}  // namespace
}  // namespace kestrova::ai
