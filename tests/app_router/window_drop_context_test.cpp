// The window adapter of the drop router: one platform drop target on the window, its format list
// kept in step with the router's, and the platform's calls handed to the router.
#include "app/router/ui/window_drop_context.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <stdexcept>

#include "core/async/run_until_complete.h"
#include "core/platform/error_hooks.h"

namespace kestrova {
namespace {

using platform::DropOperation;

// Appends each new format list to the vector it was given, which is the clipboard's own. Creation
// and later updates thus form one sequence in call order, and the clipboard must outlive the
// target.
class FakeDropTarget : public platform::DropTarget {
  public:
    explicit FakeDropTarget(std::vector<std::vector<std::string>>& formats) : formats_(formats) {}
    void setFormats(std::vector<std::string> formats) override { formats_.push_back(formats); }

  private:
    std::vector<std::vector<std::string>>& formats_;
};

// Only drop targets matter here; the clipboard calls are never made.
class FakeClipboard : public platform::Clipboard {
  public:
    void write(platform::ClipboardContent, StatusCallback) override {}
    void writeText(std::string, StatusCallback) override {}
    void writeHtml(std::string, std::string, StatusCallback) override {}
    void writeImage(platform::EncodedImage, StatusCallback) override {}
    void availableFormats(FormatsCallback) override {}
    void readText(TextCallback) override {}
    void readHtml(TextCallback) override {}
    void readImage(BytesCallback) override {}
    void readFormat(std::string, BytesCallback) override {}
    void readFiles(FormatsCallback) override {}
    std::unique_ptr<platform::DragSource> createDragSource(
        GtkWidget*, std::function<std::optional<platform::DragPayload>()>, DropOperation) override {
        return nullptr;
    }
    // Keeps the delegate so the test can play the platform and call it directly. The first format
    // list is recorded here, later ones by the returned target.
    std::unique_ptr<platform::DropTarget> createDropTarget(
        GtkWidget* widget, std::vector<std::string> formats,
        platform::DropDelegate delegate) override {
        ++created;
        targetWidget = widget;
        formatLists.push_back(formats);
        // The parameter hides the member of the same name, so this-> is needed.
        this->delegate = std::move(delegate);
        return std::make_unique<FakeDropTarget>(formatLists);
    }

    int created = 0;
    GtkWidget* targetWidget = nullptr;
    std::vector<std::vector<std::string>> formatLists;
    platform::DropDelegate delegate;
};

// Accepts what is dragged over it as a copy, or throws when fail is set, and records drops and
// ends for the test to read.
class Target : public ExternalDropTarget {
  public:
    DropOperation dropUpdate(const platform::DropEvent&) override {
        if (fail) {
            throw std::runtime_error("broken editor");
        }
        return DropOperation::copy;
    }
    void performDrop(const platform::DroppedContent& content) override { dropped = content.files; }
    void dropLeave() override {}
    void dropEnded() override { ++ended; }

    bool fail = false;
    std::vector<std::string> dropped;
    int ended = 0;
};

// Wraps a ready context in the task the router expects. The parameter is taken by value so that
// the coroutine holds its own share of the context.
Task<std::shared_ptr<ExternalDropContext>> found(std::shared_ptr<ExternalDropContext> context) {
    co_return context;
}

TEST(WindowDropContext, OneWindowTargetCarriesTheRouterDelegate) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Main::init_gtkmm_internals();
    Gtk::Window window;
    auto clipboard = std::make_shared<FakeClipboard>();
    auto context = std::make_shared<WindowDropContext>(window, clipboard);
    ExternalDropRouter router([context] { return found(context); });

    Target editor;
    Target chat;
    // The first registration creates the platform target; the second must only update its formats.
    // That is why created stays at 1 while two lists are recorded.
    runUntilComplete(router.registerTarget(&editor, {"text/uri-list"}));
    runUntilComplete(router.registerTarget(&chat, {"text/plain", "text/uri-list"}));
    EXPECT_EQ(clipboard->created, 1);
    EXPECT_EQ(clipboard->targetWidget, GTK_WIDGET(window.gobj()));
    using Lists = std::vector<std::vector<std::string>>;
    // The second list is the union of both registrations, with text/uri-list once although both
    // targets name it.
    EXPECT_EQ(clipboard->formatLists, (Lists{{"text/uri-list"}, {"text/plain", "text/uri-list"}}));

    EXPECT_EQ(clipboard->delegate.onOver({}), DropOperation::copy);
    platform::DroppedContent content;
    content.files = {"/tmp/report.pdf"};
    clipboard->delegate.onDrop(content);
    // Both targets take files, and the one registered last receives the drop.
    EXPECT_EQ(chat.dropped, std::vector<std::string>{"/tmp/report.pdf"});
    clipboard->delegate.onEnded();
    // Neither target has had an end before this, so the sum counts what the single call above
    // caused across the two.
    EXPECT_EQ(editor.ended + chat.ended, 2);

    // A failing view is reported and declines; it never unwinds into the toolkit.
    int reported = 0;
    // The handler is shared by the process and this one refers to a local counter, so the previous
    // handler is kept and put back before the test ends.
    auto previous =
        setUncaughtErrorHandler([&](std::exception_ptr, std::string_view) { ++reported; });
    chat.fail = true;
    // The exception from chat must turn into a refusal and one report. It may not pass through the
    // delegate, since the platform calls that from C code.
    EXPECT_EQ(clipboard->delegate.onOver({}), DropOperation::none);
    EXPECT_EQ(reported, 1);
    setUncaughtErrorHandler(std::move(previous));
}

}  // namespace
}  // namespace kestrova
