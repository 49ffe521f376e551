// The file selector's dialogs as set up for the toolkit, and what it answers for the files the
// user picks. The dialog itself is answered by the test instead of a person.
#include "file_selector/file_chooser_setup.h"
#include "file_selector/native_file_selector.h"
#include "plugin_test_support.h"

#include <fstream>

namespace kestrova::platform::plugin {
namespace {

using test::Captured;

// Checks the file selector from the pattern text of a filter up to complete dialogs. Filters are
// built and asked directly about file names and types, through a small matching helper. For
// dialogs, NativeFileSelector is given a function in place of showing one: it receives the
// configured chooser, can inspect it, and hands chosen paths, or nothing, to done. The selector
// turns that into the result which the test waits for on the main loop, so setup and answer are
// checked in one run.
bool accepts(GtkFileFilter* filter, const char* name, const char* mime) {
    GtkFileFilterInfo info{};
    // GTK skips a rule whose field isn't flagged here, so with a null mime only the name patterns
    // can match.
    info.contains =
        GtkFileFilterFlags(GTK_FILE_FILTER_DISPLAY_NAME | (mime ? GTK_FILE_FILTER_MIME_TYPE : 0));
    info.display_name = name;
    info.mime_type = mime;
    return gtk_file_filter_filter(filter, &info);
}

// Lists names in the order the filters were added, which lets callers compare against an ordered
// vector.
std::vector<std::string> filterNames(GtkFileChooser* chooser) {
    std::vector<std::string> names;
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* it = filters; it; it = it->next) {
        const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(it->data));
        names.emplace_back(name ? name : "");
    }
    // Only the list cells belong to the caller; the filters stay with the chooser.
    g_slist_free(filters);
    return names;
}

// The temporary stream closes at the end of the statement, so the content is written out before
// the caller goes on. Binary mode keeps line ends as given.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(FileSelector, ExtensionPatternsIgnoreLetterCaseAndTakeNamesLiterally) {
    // A leading dot or star-dot is dropped, letters become two-case sets and digits stay as they
    // are: mp3 gives *.[mM][pP]3. A star or question mark inside the extension is bracketed, since
    // bare it would act as a wildcard.
    const std::pair<const char*, const char*> cases[] = {
        {"png", "*.[pP][nN][gG]"},        {".jpg", "*.[jJ][pP][gG]"},
        {"*.heic", "*.[hH][eE][iI][cC]"}, {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
        {"mp3", "*.[mM][pP]3"},           {"a*?", "*.[aA][*][?]"},
    };
    for (auto& [extension, pattern] : cases)
        EXPECT_EQ(extensionPattern(extension), pattern);
}

TEST(FileSelector, FiltersMatchByTypeOrExtension) {
    KESTROVA_REQUIRE_DISPLAY();
    GtkFileFilter* images =
        buildFileFilter({"Images", {"image/*"}, {"png", "jpg", "jpeg", "heic", "webp"}});
    EXPECT_STREQ(gtk_file_filter_get_name(images), "Images");
    EXPECT_TRUE(accepts(images, "photo.PNG", nullptr));
    EXPECT_TRUE(accepts(images, "scan.Jpeg", nullptr));
    EXPECT_TRUE(accepts(images, "no-extension", "image/gif")) << "by type";
    EXPECT_FALSE(accepts(images, "notes.pdf", "application/pdf"));
    // The pattern begins with *. and so needs a dot, which this name lacks.
    EXPECT_FALSE(accepts(images, "png", nullptr)) << "a name that is only the extension";
    g_object_unref(images);

    GtkFileFilter* pdf = buildFileFilter({"PDF", {"application/pdf"}, {}});
    EXPECT_TRUE(accepts(pdf, "x.bin", "application/pdf"));
    EXPECT_FALSE(accepts(pdf, "x.pdf", "text/plain")) << "only the type was asked for";
    g_object_unref(pdf);
}

TEST(FileSelector, OpenDialogIsSetUpAndPickedFilesAreRead) {
    KESTROVA_REQUIRE_DISPLAY();
    test::TempDir dir;
    writeFile(dir.file("a.txt"), "first file");
    writeFile(dir.file("b.png"), std::string("\x89PNG\r\n\x1a\n", 8));

    GtkFileChooser* seen = nullptr;
    NativeFileSelector selector(nullptr, [&](GtkFileChooserNative* chooser, auto done) {
        seen = GTK_FILE_CHOOSER(chooser);
        EXPECT_EQ(gtk_file_chooser_get_action(seen), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(seen));
        EXPECT_EQ(filterNames(seen), (std::vector<std::string>{"Text", "Images"}));
        EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)), "Attach");
        EXPECT_STREQ(gtk_file_chooser_native_get_accept_label(chooser), "_Open");
        done(std::vector<std::string>{dir.file("a.txt"), dir.file("b.png")});
    });
    OpenFileOptions options;
    options.title = "Attach";
    options.multiple = true;
    options.readData = true;
    options.filters = {{"Text", {"text/plain"}, {"txt"}}, {"Images", {"image/*"}, {}}};
    Captured<PlatformResult<std::vector<SelectedFile>>> picked;
    selector.openFiles(options, picked.callback());
    // Wait first: the chooser pointer is checked once the answer is in, and only against null,
    // because the dialog may be gone by then.
    auto& result = picked.wait();
    ASSERT_NE(seen, nullptr);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto& files = result.value();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.txt");
    EXPECT_EQ(files[0].path, dir.file("a.txt"));
    EXPECT_EQ(files[0].size, 10u);
    EXPECT_EQ(files[0].mimeType, "text/plain");
    ASSERT_TRUE(files[0].data.has_value());
    EXPECT_EQ(std::string(files[0].data->begin(), files[0].data->end()), "first file");
    EXPECT_EQ(files[1].mimeType, "image/png");
    EXPECT_EQ(files[1].data->size(), 8u);
}

TEST(FileSelector, CancelAnswersNothingPickedAndDataIsOnlyReadWhenAsked) {
    KESTROVA_REQUIRE_DISPLAY();
    test::TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    // Captured by reference and read each time a dialog is run, so one selector serves both
    // halves: nullopt stands for cancel, a list for a pick.
    std::optional<std::vector<std::string>> answer;
    NativeFileSelector selector(nullptr, [&](GtkFileChooserNative*, auto done) { done(answer); });

    Captured<PlatformResult<std::vector<SelectedFile>>> cancelled;
    selector.openFiles({}, cancelled.callback());
    ASSERT_TRUE(cancelled.wait().ok());
    EXPECT_TRUE(cancelled.value->value().empty());

    answer = std::vector<std::string>{dir.file("a.txt")};
    Captured<PlatformResult<std::vector<SelectedFile>>> picked;
    selector.openFiles({}, picked.callback());
    ASSERT_TRUE(picked.wait().ok());
    ASSERT_EQ(picked.value->value().size(), 1u);
    // Without readData the content stays unset, yet the size is still reported: one byte for x.
    EXPECT_FALSE(picked.value->value()[0].data.has_value());
    EXPECT_EQ(picked.value->value()[0].size, 1u);
}

TEST(FileSelector, APickedFileThatVanishedIsAnError) {
    KESTROVA_REQUIRE_DISPLAY();
    test::TempDir dir;
    NativeFileSelector selector(nullptr, [&](GtkFileChooserNative*, auto done) {
        // Nothing creates this path in the fresh directory, so the failure comes after a
        // successful pick.
        done(std::vector<std::string>{dir.file("gone.txt")});
    });
    Captured<PlatformResult<std::vector<SelectedFile>>> picked;
    OpenFileOptions options;
    options.readData = true;
    selector.openFiles(options, picked.callback());
    ASSERT_FALSE(picked.wait().ok());
    EXPECT_EQ(picked.value->error().code, "platform");
    EXPECT_NE(picked.value->error().message.find("gone.txt"), std::string::npos);
}

TEST(FileSelector, OneDialogAtATime) {
    KESTROVA_REQUIRE_DISPLAY();
    // Keeping done here without calling it leaves the first dialog open while the second request
    // comes in.
    NativeFileSelector::DialogDone pending;
    NativeFileSelector selector(
        nullptr, [&](GtkFileChooserNative*, auto done) { pending = std::move(done); });
    Captured<PlatformResult<std::optional<std::string>>> first;
    Captured<PlatformResult<std::optional<std::string>>> second;
    selector.pickDirectory({}, first.callback());
    selector.saveFile({}, second.callback());
    ASSERT_FALSE(second.wait().ok());
    EXPECT_EQ(second.value->error().code, "busy");
    EXPECT_FALSE(first.arrived());

    pending(std::vector<std::string>{"/tmp"});
    EXPECT_EQ(first.wait().value(), "/tmp");

    Captured<PlatformResult<std::optional<std::string>>> third;
    selector.pickDirectory({}, third.callback());
    // No loop runs between the request and this line, so the selector must have called the dialog
    // function inside pickDirectory; otherwise pending would still hold the first dialog's
    // callback.
    pending(std::nullopt);
    ASSERT_TRUE(third.wait().ok()) << "a dialog can open again once the first one answered";
    EXPECT_EQ(third.value->value(), std::nullopt);
}

TEST(FileSelector, SaveAndFolderDialogsAreSetUp) {
    KESTROVA_REQUIRE_DISPLAY();
    // One check per expected dialog, taken from the front in order; the list being empty at the
    // end proves both dialogs ran.
    std::vector<std::function<void(GtkFileChooser*)>> checks;
    NativeFileSelector selector(nullptr, [&](GtkFileChooserNative* chooser, auto done) {
        checks.front()(GTK_FILE_CHOOSER(chooser));
        checks.erase(checks.begin());
        done(std::vector<std::string>{"/tmp/out.pdf"});
    });
    checks.push_back([](GtkFileChooser* chooser) {
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        // The returned name is a new string that the caller must free.
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "Trip notes.pdf") << "only the name of the suggestion is kept";
        g_free(name);
    });
    checks.push_back([](GtkFileChooser* chooser) {
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    });

    SaveFileOptions save;
    save.suggestedName = "../../Trip notes.pdf";
    Captured<PlatformResult<std::optional<std::string>>> saved;
    selector.saveFile(save, saved.callback());
    EXPECT_EQ(saved.wait().value(), "/tmp/out.pdf");

    Captured<PlatformResult<std::optional<std::string>>> folder;
    selector.pickDirectory({}, folder.callback());
    EXPECT_TRUE(folder.wait().ok());
    EXPECT_TRUE(checks.empty());
}

}  // namespace
}  // namespace kestrova::platform::plugin
