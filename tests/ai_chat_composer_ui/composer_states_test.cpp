// The composer's controls by state: the send button, the chips, the attach button of a model that
// reads text only, the thinking selector, a running reply, and the context ring and its sheet;
// with screenshots at a narrow and a wide size in both themes.
#include <gtkmm/popover.h>

#include "composer_rig.h"
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"
#include "features/festive/widgets/festive_spots.h"

namespace kestrova::ai::testing {
namespace {

// The label reappears on the chip behind the kind of attachment, so "photo.png" is shown as
// "Image: photo.png".
AiIngestedAttachment image(const std::string& id, const std::string& label) {
    AiIngestedAttachment a;
    a.id = id;
    a.label = label;
    a.mimeType = "image/png";
    a.bytes = std::vector<std::uint8_t>{1, 2, 3};
    return a;
}

// Follows one message from an empty field to a send. The button's tooltip stands for its role: it
// offers dictation while there is nothing to send and becomes Send as soon as an attachment is
// pending.
TEST_F(ComposerUi, SendButtonChipsAndAttach) {
    open();
    EXPECT_EQ(composer->sendState().tooltip, "Dictate message");
    EXPECT_TRUE(composer->attachButton().get_sensitive());
    EXPECT_EQ(composer->attachButton().get_tooltip_text(), "Add");
    screenshots("composer-empty-500");

    controller->setPendingAttachments({image("a1", "photo.png"), image("a2", "chart.png")});
    // The chips follow the controller through the main loop, so they are waited for rather than
    // read straight away.
    gtk_test::pumpUntil([&] { return composer->chipLabels().size() == 2; }, 2000);
    EXPECT_EQ(composer->chipLabels(),
              (std::vector<std::string>{"Image: photo.png", "Image: chart.png"}));
    EXPECT_EQ(composer->sendState().tooltip, "Send");  // an image alone may be sent
    screenshots("composer-attachments-500");

    gtk_test::clickCentre(GTK_WIDGET(composer->attachButton().gobj()));
    EXPECT_EQ(attachPresses, 1);
    // Removing a chip removes that attachment from the controller.
    gtk_test::clickCentre(GTK_WIDGET(composer->chips().get_children().at(0)->gobj()));
    gtk_test::pumpUntil([&] { return composer->chipLabels().size() == 1; }, 2000);
    EXPECT_EQ(composer->chipLabels(), std::vector<std::string>{"Image: chart.png"});
    EXPECT_EQ(controller->pendingAttachments().size(), 1u);

    composer->field().setText("What is in it?");
    gtk_test::pump(30);
    gtk_test::clickCentre(GTK_WIDGET(composer->sendButton().gobj()));
    gtk_test::pumpUntil([&] { return !sent.empty(); }, 2000);
    // The callback receives the text only; the attachment still pending is not part of what is
    // recorded.
    EXPECT_EQ(sent, std::vector<std::string>{"What is in it?"});
}

TEST_F(ComposerUi, ATextOnlyModelHasNoAttachAndOneThinkingLevelNoSelector) {
    open();
    EXPECT_TRUE(composer->showsThinkingSelector());  // the default model can think or not
    // Waiting for the controller is not enough: the composer picks up the new model later, so the
    // attach button is polled before the tooltip and the selector are read.
    wait(controller->setChatModel("k2-horizon-3.7b"));
    gtk_test::pumpUntil([&] { return !composer->attachButton().get_sensitive(); }, 2000);
    EXPECT_EQ(composer->attachButton().get_tooltip_text(), "K2 Horizon 3.7B reads text only");
    EXPECT_FALSE(composer->showsThinkingSelector());
    EXPECT_EQ(composer->modelBar().title(), "K2 Horizon 3.7B");
}

// While a reply runs the button means Stop, whatever is typed meanwhile. The press reaches the
// stop callback and must not send the waiting text.
TEST_F(ComposerUi, ARunningReplyShowsStopAndLocksTheControls) {
    open(AiChatComposerSources{}, 1600, 300);
    // Keeps the reply from finishing, so the running state lasts as long as the checks need.
    replies->hold = true;
    // Started without waiting for it: a held reply would never let a wait return.
    spawn(controller->submit("Tell me more"));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return controller->isGenerating(); }, 5000));
    gtk_test::pumpUntil([&] { return composer->sendState().tooltip == "Stop"; }, 2000);
    EXPECT_EQ(composer->sendState().tooltip, "Stop");
    EXPECT_FALSE(composer->attachButton().get_sensitive());
    composer->field().setText("next question");
    gtk_test::pump(30);
    EXPECT_EQ(composer->sendState().tooltip, "Stop");
    screenshots("composer-running-1600");
    gtk_test::clickCentre(GTK_WIDGET(composer->sendButton().gobj()));
    gtk_test::pumpUntil([&] { return stops > 0; }, 2000);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(sent.empty());
    // The rig's stop callback only counts presses, so the held reply is still running and is ended
    // here before the controller is disposed.
    wait(controller->stop());
}

// Drives the ring with fixed figures in place of real usage. The facts source captures them by
// reference, so assigning new ones and refreshing the composer is enough for the next case.
TEST_F(ComposerUi, ContextRingAndSheet) {
    AiContextFigures figures{850, 1000, 850};
    int compactions = 1;
    bool hasUsage = true;
    AiChatComposerSources sources;
    sources.facts = [&](const AiChatSessionController& c, const std::string& text) {
        auto f = catalogueComposerFacts(c, text);
        f.figures = figures;
        f.hasUsage = hasUsage;
        f.compactions = compactions;
        return f;
    };
    open(std::move(sources), 500, 720);
    // At the bottom of its panel, as the composer sits: the sheet opens upwards.
    composer->widget().set_valign(Gtk::ALIGN_END);
    gtk_test::pump(100);
    // The case colours are copied from the light theme here. They stay valid after the screenshots
    // in the loop because those end by applying that theme again.
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    struct Case {
        AiContextFigures figures;
        design::Argb colour;
        const char* headline;
        int percent;
    };
    // Percent is the first figure over the second, capped: 850 / 1000 gives 85 and 5000 / 1000
    // gives 100. The headline depends on the third figure instead: 850 reaches 850, while 960
    // stays below 990 although the ring is already in the error colour. A window of zero gives 0
    // percent and a muted ring, with no division.
    const Case cases[] = {
        {{850, 1000, 850}, scheme.primary, "Making room for what’s next", 85},
        {{960, 1000, 990}, scheme.error, "Room to keep thinking", 96},
        {{5000, 1000, 850}, scheme.error, "Making room for what’s next", 100},
        {{10, 0, 0}, design::withOpacity(scheme.onSurface, 0.7), "Room to keep thinking", 0},
    };
    for (const auto& c : cases) {
        figures = c.figures;
        // Must come before the colour check and the click, since the ring holds the figures of the
        // last refresh.
        composer->refresh();
        EXPECT_EQ(composer->contextIndicator().statusColour(), c.colour) << c.headline;
        gtk_test::clickCentre(GTK_WIDGET(composer->contextIndicator().gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->contextSheet() != nullptr; }, 2000));
        EXPECT_EQ(composer->contextSheet()->state().headline, c.headline);
        EXPECT_EQ(composer->contextSheet()->state().percent, c.percent);
        if (c.percent == 85)
            screenshots("context-sheet-500");
        if (c.figures.window == 0) {
            // With an empty window no fraction can be worked out from the figures, so the mark on
            // the ring stands at 0.85.
            EXPECT_EQ(composer->contextIndicator().state().thresholdFraction, 0.85);
            EXPECT_EQ(composer->contextSheet()->state().windowLine,
                      "0-token window · at the end of the last reply");
        }
        gtk_test::keyChord({XK_Escape});
        // The next case opens the sheet with a click on the ring, so the old sheet has to be gone
        // first.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->contextSheet() == nullptr; }, 2000));
    }
}

// The festive companions may peek over the message field's row while the composer is shown.
TEST_F(ComposerUi, TheFieldRowIsAPeekingPerch) {
    open();
    const auto perches = festive::mappedBatPerches();
    const auto it = std::find_if(perches.begin(), perches.end(), [&](const festive::BatPerch& p) {
        return composer->field().is_ancestor(*p.widget);
    });
    ASSERT_NE(it, perches.end());
    EXPECT_EQ(it->kind, festive::BatPerchKind::peekAbove);
    // Only mapped perches are listed. Hiding the window must therefore take this one off the list,
    // while perches elsewhere may stay.
    window->hide();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto hidden = festive::mappedBatPerches();
            return std::none_of(hidden.begin(), hidden.end(), [&](const festive::BatPerch& p) {
                return composer->field().is_ancestor(*p.widget);
            });
        },
        5000));
    // Fetched again, because the list is a snapshot taken at the time of the call.
    const auto hidden = festive::mappedBatPerches();
    EXPECT_TRUE(std::none_of(hidden.begin(), hidden.end(), [&](const festive::BatPerch& p) {
        return composer->field().is_ancestor(*p.widget);
    }));
}

// The sheet stands on the window's bottom edge: as wide as a narrow window, 520 wide and centred
// on a wide one, never taller than 86 % of the window; its close button dismisses it.
TEST_F(ComposerUi, TheContextSheetSitsOnTheWindowsBottomEdge) {
    open({}, 500, 720);
    struct Case {
        int width;
        int height;
        int sheetWidth;
    };
    for (const Case c : {Case{500, 720, 500}, Case{1600, 900, 520}, Case{1600, 300, 520}}) {
        window->resize(c.width, c.height);
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return window->get_allocated_width() == c.width; }, 3000));
        gtk_test::pump(50);
        composer->openContextSheet();
        AiBottomSheet* sheet = composer->contextSheetWindow();
        ASSERT_NE(sheet, nullptr);
        Gtk::Window& shown = sheet->window();
        // Size and mapping are settled with the window manager after the call returns, so both are
        // polled before the position is measured.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return shown.get_mapped() && shown.get_allocated_width() == c.sheetWidth; },
            3000))
            << c.width << " wide: " << shown.get_allocated_width();
        EXPECT_TRUE(shown.get_modal());
        EXPECT_EQ(shown.get_transient_for(), window.get());
        int x = 0, y = 0, px = 0, py = 0;
        // Both origins are in root coordinates, so the two bottom edges can be compared directly.
        // They are read again on each pass because either window may still move.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                shown.get_window()->get_root_origin(x, y);
                window->get_window()->get_root_origin(px, py);
                return y + shown.get_allocated_height() == py + window->get_allocated_height();
            },
            3000))
            << "sheet bottom " << y + shown.get_allocated_height() << ", window bottom "
            << py + window->get_allocated_height();
        // Equal margins left and right: (1600 - 520) / 2 = 540, and 0 where the sheet fills the
        // 500 wide window.
        EXPECT_EQ(x - px, (c.width - c.sheetWidth) / 2);
        // Integer division rounds down, and the extra pixel makes up for it: for 720 the limit is
        // 619 + 1 = 620, for 900 it is 774 + 1 = 775, and for 300 it is 258 + 1 = 259.
        EXPECT_LE(shown.get_allocated_height(), c.height * 86 / 100 + 1);
        if (c.width == 1600 && c.height == 900)
            screenshots("context-sheet-1600");
        ASSERT_NE(composer->contextSheet(), nullptr);
        Gtk::Button* close = nullptr;
        // Searches the sheet's widget tree for the button by its tooltip. It is a std::function
        // because a plain lambda could not call itself by name.
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
            if (auto* b = dynamic_cast<Gtk::Button*>(&w);
                b && b->get_tooltip_text() == "Close context details")
                close = b;
            if (auto* container = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : container->get_children())
                    find(*child);
        };
        find(*composer->contextSheet());
        ASSERT_NE(close, nullptr);
        gtk_test::clickCentre(GTK_WIDGET(close->gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->contextSheet() == nullptr; }, 2000));
        // The window holding the sheet has to go together with its content, or the next size would
        // find an old one.
        EXPECT_EQ(composer->contextSheetWindow(), nullptr);
    }
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// The snapshot is supplied from the start and only the cloud flag changes, so the first check
// shows that credits alone do not bring up the circle.
TEST_F(ComposerUi, TheCloudUsageCircleShowsOnlyWithCloudAndASnapshot) {
    bool cloudOn = false;
    AiChatComposerSources sources;
    sources.facts = [&](const AiChatSessionController& c, const std::string& text) {
        auto f = catalogueComposerFacts(c, text);
        f.cloudAvailable = cloudOn;
        AiCreditSnapshot snapshot;
        // The figures agree with each other: 40 used and 60 left make up the 100 granted.
        snapshot.grantedCredits = 100;
        snapshot.consumedCredits = 40;
        snapshot.remainingCredits = 60;
        snapshot.exhausted = false;
        f.creditSnapshot = snapshot;
        return f;
    };
    int opened = 0;
    sources.openCloudUsage = [&] { ++opened; };
    open(std::move(sources), 1600, 260);
    EXPECT_FALSE(composer->showsCloudUsage());
    cloudOn = true;
    composer->refresh();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->showsCloudUsage(); }, 5000));
    ASSERT_TRUE(composer->showsCloudUsage());
    screenshots("composer-cloud-usage-1600");
    // Another refresh with unchanged facts must leave the circle in place and clickable. The
    // search comes after it, so the pointer belongs to a widget that is there now.
    composer->refresh();
    gtk_test::pump(50);
    Gtk::Widget* circle = nullptr;
    // The circle is a sibling of the context ring and is recognised by its type.
    for (auto* w : composer->contextIndicator().get_parent()->get_children()) {
        if (dynamic_cast<CloudUsageCircle*>(w))
            circle = w;
    }
    ASSERT_TRUE(circle);
    gtk_test::clickCentre(GTK_WIDGET(circle->gobj()));
    gtk_test::pumpUntil([&] { return opened == 1; }, 2000);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// The hover state is set directly, without a real drag. Pill and style class change within the
// call, so they are checked without running the main loop.
TEST_F(ComposerUi, ADraggedNoteShowsThePillAndTint) {
    open();
    EXPECT_FALSE(composer->showsDropPill());
    composer->setDropHover(AiChatDropHint::notes);
    EXPECT_TRUE(composer->showsDropPill());
    EXPECT_TRUE(composer->widget().get_style_context()->has_class("ai-chat-composer-drop"));
    screenshots("composer-drop-hover-500");
    // Clearing the hint must undo both marks; a class left behind would keep the composer tinted
    // after the drag has gone.
    composer->setDropHover(AiChatDropHint::none);
    EXPECT_FALSE(composer->showsDropPill());
    EXPECT_FALSE(composer->widget().get_style_context()->has_class("ai-chat-composer-drop"));
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// Uses both choosers as a user would and reads the result from the controller's settings, so the
// whole way from the click to the stored choice is covered.
TEST_F(ComposerUi, TheThinkingSelectorAndTheModelMenuReachTheController) {
    AiChatComposerSources sources;
    sources.facts = [](const AiChatSessionController& c, const std::string& text) {
        auto f = catalogueComposerFacts(c, text);
        // Two models the menu offers, whatever this platform packages.
        std::vector<LocalModelCompatibilityDecision> decisions;
        for (const char* id : {"gemma-4-e2b", "gemma-4-e4b"})
            decisions.push_back(
                {chatModelForId(id), LocalModelCompatibilityLevel::recommended, "", 8192, true});
        f.choices = chatModelChoices(false, decisions, {}, std::nullopt);
        return f;
    };
    open(std::move(sources), 500, 420);
    ASSERT_TRUE(composer->showsThinkingSelector());
    gtk_test::clickCentre(GTK_WIDGET(composer->thinkingSelector().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return composer->thinkingSlider() && composer->thinkingSlider()->is_visible(); },
        2000));
    // The starting level depends on the model, so the slider is moved away from whichever end it
    // is on: index 0 goes up to on, any other index goes down to off.
    const auto before = composer->thinkingSlider()->state().index;
    if (before == 0)
        composer->thinkingSlider()->increase();
    else
        composer->thinkingSlider()->decrease();
    // The setting has no value until a level is chosen, and its first value marks the arrival of
    // the change.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return controller->currentSettings().thinking.has_value(); }, 2000));
    EXPECT_EQ(*controller->currentSettings().thinking,
              before == 0 ? AiThinkingLevel::on : AiThinkingLevel::off);
    // An open popover would take the next click for itself, so the slider is closed before the
    // model bar is pressed.
    gtk_test::keyChord({XK_Escape});
    gtk_test::pump(100);

    EXPECT_EQ(composer->modelBar().title(), "Gemma 4 E2B");
    gtk_test::clickCentre(GTK_WIDGET(composer->modelBar().gobj()));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return composer->modelBar().menu().is_visible(); }, 2000));
    screenshots("model-menu-500");
    // Looked up only after the screenshots: an entry fetched earlier would belong to the menu that
    // the theme changes replaced.
    Gtk::Button* e4b = composer->modelBar().entryButton("gemma-4-e4b");
    ASSERT_TRUE(e4b);
    // The theme changes of the screenshots rebuilt the menu: its entries are laid out again.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return e4b->get_mapped() && e4b->get_allocated_width() > 1; }, 2000));
    gtk_test::pump(50);
    gtk_test::clickCentre(GTK_WIDGET(e4b->gobj()));
    // The setting changes first and the title follows on a later turn of the main loop, hence the
    // two waits.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return controller->currentSettings().chatModelId == "gemma-4-e4b"; }, 3000));
    gtk_test::pumpUntil([&] { return composer->modelBar().title() == "Gemma 4 E4B"; }, 2000);
    EXPECT_EQ(composer->modelBar().title(), "Gemma 4 E4B");
}

}  // namespace
}  // namespace kestrova::ai::testing
