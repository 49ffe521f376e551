// A whole export of a note holding every block kind, checked with poppler's tools: metadata,
// embedded fonts, footers on every page and the layout of page 1.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/test_paths.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../notes/notes_test_support.h"
#include "document/body_json.h"
#include "features/thought_editor/export/thought_pdf_export_service.h"
#include "features/thought_editor/media/media_nodes.h"
#include "notes/repositories/insights_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::pdf {
namespace {

namespace fs = std::filesystem;
using notes::testing::openTestDatabase;
using notes::testing::wait;
using thought_editor::AttributedText;
using thought_editor::BlockPtr;

// Returns what the command prints to standard output. The exit status is not looked at, so a
// command that fails shows up as empty or short output, and callers judge success by the text they
// find.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer{};
    // One fgets call takes at most 4095 characters and a terminator, so a longer line arrives in
    // pieces, which the appending joins again.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        out += buffer.data();
    }
    ::pclose(pipe);
    return out;
}

std::vector<std::uint8_t> redPng(int w, int h) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    // The colour is packed as RGBA: red 208, green 32, blue 32. The scan of page 1 looks for red
    // above 180 with green and blue below 80, so a change of colour here has to keep within those
    // limits.
    gdk_pixbuf_fill(p, 0xd02020ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(p, &buffer, &size, "png", nullptr, nullptr);
    // The bytes are copied out before g_free, because gdk-pixbuf allocates the buffer and leaves
    // it to the caller to release.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(p);
    return out;
}

BlockPtr para(const std::string& text, const std::string& type = "paragraph") {
    return thought_editor::makeParagraph(AttributedText::fromUtf8(text), type);
}

class PdfExportTest : public ::testing::Test {
  protected:
    // Without pdfinfo the test is skipped before root_ and the repositories are set. TearDown
    // still runs then, which is why it must cope with an empty root_.
    void SetUp() override {
        if (run("command -v pdfinfo").empty()) {
            GTEST_SKIP() << "poppler-utils missing";
        }
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kv-pdf-XXXXXX";
        root_ = mkdtemp(pattern);
        db_ = openTestDatabase();
        notes_ = std::make_unique<notes::ThoughtsRepository>(*db_);
        assets_ = std::make_unique<notes::MediaAssetsRepository>(*db_);
    }
    void TearDown() override {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    // Stores a picture the way the exporter will look it up: the file goes in first, because the
    // path writeAsset returns is recorded in the asset's row. File and row share one id, and that
    // id is what the image blocks refer to.
    std::string addImage(std::int64_t note, const std::vector<std::uint8_t>& bytes) {
        const auto id = thought_editor::newNodeId();
        notes::NewMediaAsset asset;
        asset.assetId = id;
        asset.thoughtId = note;
        asset.mediaType = "image";
        asset.localPath = store().writeAsset(id, bytes, "png", std::nullopt);
        wait(assets_->createAsset(asset));
        return id;
    }
    // Built anew on each call over the same folder, so the store given to the exporter finds the
    // files addImage wrote.
    media::LocalMediaStore store() const { return media::LocalMediaStore(root_ / "media_assets"); }

    fs::path root_;
    // Declared ahead of the repositories built on it. Members are destroyed in reverse order, so
    // the repositories go before the database they refer to.
    std::unique_ptr<db::AppDatabase> db_;
    std::unique_ptr<notes::ThoughtsRepository> notes_;
    std::unique_ptr<notes::MediaAssetsRepository> assets_;
};

TEST_F(PdfExportTest, EveryBlockKindOnEmbeddedFontsWithFooters) {
    const auto id = wait(notes_->create("Trip"));
    const auto picture = addImage(id, redPng(400, 200));
    // Attribution ranges leave out their end: "Bold" is 0 to 4, "link" 8 to 12 and "code" 17 to
    // 21. Rewording the sentence means recounting them.
    auto rich = AttributedText::fromUtf8("Bold, a link and code.");
    rich.addAttribution(thought_editor::Attribution::bold(), 0, 4);
    rich.addAttribution(thought_editor::Attribution::link("https://example.com/x"), 8, 12);
    rich.addAttribution(thought_editor::Attribution::code(), 17, 21);
    auto table = std::make_shared<thought_editor::Block>();
    table->id = thought_editor::newNodeId();
    table->kind = thought_editor::BlockKind::Table;
    table->rows = {{para("Head A", "tableHeader"), para("Head B", "tableHeader")},
                   {para("1"), para("2")}};
    // The picture stands second so that it lands on page 1, where the pixel scan expects it. The
    // image row uses the same asset twice, so one stored file serves three places in the note.
    std::vector<BlockPtr> blocks{
        para("Heading one", "header1"),
        media::makeImageNode(picture, 300),
        thought_editor::makeParagraph(rich),
        thought_editor::makeListItem(AttributedText::fromUtf8("first"), true, 0),
        thought_editor::makeListItem(AttributedText::fromUtf8("bullet"), false, 1),
        thought_editor::makeTask(AttributedText::fromUtf8("done task"), true),
        thought_editor::makeTask(AttributedText::fromUtf8("open task"), false),
        para("A quoted line", "blockquote"),
        para("int main() {}\nreturn 0;", "code"),
        table,
        media::makeImageRowNode({{picture, {}}, {picture, {}}}, 50),
        media::makeAudioNode("kestrova-media://asset/a"),
        media::makeFileNode("kestrova-media://asset/f", "report.pdf"),
    };
    auto hr = std::make_shared<thought_editor::Block>();
    hr->kind = thought_editor::BlockKind::HorizontalRule;
    hr->id = thought_editor::newNodeId();
    blocks.push_back(hr);
    // Filler that pushes the note to at least three pages, so the footer check has more than one
    // page to go through.
    for (int i = 0; i < 70; ++i) {
        blocks.push_back(para("Paragraph " + std::to_string(i) +
                              " with enough words to take a line or two of the page in the "
                              "export, so that the note runs over several pages."));
    }
    db::Thought note;
    note.id = id;
    note.bodyFormat = "superdoc";
    note.createdAt = DateTime::now();
    note.bodyJson = thought_editor::documentToJson(thought_editor::Document(blocks));
    // The title is passed with blanks around it and must come out trimmed in the metadata and in
    // the file name. The single source entry is what produces "Sources", "[1]" and the quoted text
    // looked for further down.
    const PdfExport exported = wait(exportThoughtPdf(assets_.get(), store(), note, " Trip to Rome ",
                                                     {{1, "Source one", "a quote"}}));

    // Written into a private folder of its own.
    struct stat folder {};
    ASSERT_EQ(::stat(exported.path.parent_path().c_str(), &folder), 0);
    // The mask drops the file-type bits and leaves the permissions, which must give access to the
    // owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(exported.path.filename().string().starts_with("Trip-to-Rome-"));
    const std::string file = exported.path.string();

    const std::string info = run("pdfinfo '" + file + "'");
    // pdfinfo pads its labels to a column, so the blanks belong to the expected text. The page
    // size below is A4 in points.
    EXPECT_NE(info.find("Title:           Trip to Rome"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Kestrova"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         Note export"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.28 x 841.89"), std::string::npos) << info;
    const auto pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos);
    // Skips the six characters of "Pages:"; std::stoi passes over the padding before the number.
    const int pages = std::stoi(info.substr(pagesAt + 6));
    EXPECT_GE(pages, 3);

    const std::string fonts = run("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("Inter"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    int lines = 0;
    std::istringstream rows(fonts);
    for (std::string line; std::getline(rows, line); ++lines) {
        // pdffonts starts with a line of column names and a line of dashes, so the font rows begin
        // at index 2.
        if (lines >= 2 && !line.empty()) {
            EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
        }
    }

    const std::string text = run("pdftotext -layout '" + file + "' -");
    // Text extraction may drop the narrow spaces of the 8-point footer.
    std::string compact = text;
    // Only blanks go, the line breaks stay. A footer such as "1 / 3" becomes "1/3" followed by its
    // newline, and the newline in the search keeps "1/1" from matching the start of "1/12".
    std::erase(compact, ' ');
    for (int p = 1; p <= pages; ++p) {
        EXPECT_NE(compact.find(std::to_string(p) + "/" + std::to_string(pages) + "\n"),
                  std::string::npos)
            << p;
    }
    for (const char* expected :
         {"Trip to Rome", "Heading one", "1.", "•", "Head A", "Audio · Audio recording",
          "File · report.pdf", "Sources", "[1]", "“a quote”"}) {
        // Searches the text with its blanks, unlike the footer check, because several of the
        // phrases contain spaces.
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }

    // Page 1 at 36 dpi: the title sits at the top-left margin, the picture is red and centred.
    const fs::path png = root_ / "page";
    run("pdftoppm -r 36 -f 1 -l 1 -png '" + file + "' '" + png.string() + "'");
    fs::path rendered;
    // pdftoppm adds a page number and an extension to the prefix, and the digits in that number
    // depend on the page count. The file is therefore found by its prefix, which the media_assets
    // folder beside it does not share.
    for (const auto& entry : fs::directory_iterator(root_)) {
        if (entry.path().filename().string().starts_with("page")) {
            rendered = entry.path();
        }
    }
    ASSERT_FALSE(rendered.empty());
    GdkPixbuf* page = gdk_pixbuf_new_from_file(rendered.c_str(), nullptr);
    ASSERT_NE(page, nullptr);
    const int w = gdk_pixbuf_get_width(page);
    // Rows of a pixbuf may be padded, so a pixel's address is worked out from the stride and not
    // from width times channels.
    const int stride = gdk_pixbuf_get_rowstride(page);
    const int channels = gdk_pixbuf_get_n_channels(page);
    const guchar* pixels = gdk_pixbuf_get_pixels(page);
    // Start values beyond both edges, so the first red pixel sets left and right alike. If
    // redRight is still -1 after the scan, no red was found.
    int redLeft = w;
    int redRight = -1;
    int darkTop = -1;
    for (int y = 0; y < gdk_pixbuf_get_height(page); ++y) {
        for (int x = 0; x < w; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            if (p[0] > 180 && p[1] < 80 && p[2] < 80) {
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
            }
            // The scan goes row by row from the top, so the first dark pixel belongs to the
            // topmost dark row and is the leftmost in it. Setting darkTop makes this branch run
            // once.
            if (darkTop < 0 && p[0] < 60 && p[1] < 60 && p[2] < 60) {
                darkTop = y;
                // At 36 dpi a pixel covers two points, so a margin of 52 points is 26 pixels, and
                // 22 to 30 is accepted.
                EXPECT_NEAR(x, 52 * 36 / 72, 4) << "title starts at the left margin";
            }
        }
    }
    // The 54 points from the top come to 27 pixels; the wider tolerance of 6 leaves room for the
    // space above the letters.
    EXPECT_NEAR(darkTop, 54 * 36 / 72, 6) << "title at the top margin";
    ASSERT_GE(redRight, 0) << "the picture is on page 1";
    EXPECT_NEAR((redLeft + redRight) / 2.0, w / 2.0, 4) << "the picture is centred";
    g_object_unref(page);

    // The copy is kept outside root_, which TearDown deletes, and has to be made before the
    // export's own folder is removed below.
    fs::create_directories(KESTROVA_ARTIFACT_DIR);
    fs::copy_file(exported.path, fs::path(KESTROVA_ARTIFACT_DIR) / "every-block.pdf",
                  fs::copy_options::overwrite_existing);
    fs::remove_all(exported.path.parent_path());
}

TEST_F(PdfExportTest, PrivateFilesAreNeverReused) {
    const std::vector<std::uint8_t> bytes{'%', 'P', 'D', 'F'};
    // The same folder, name and bytes twice: each call must make a directory of its own, so the
    // second export cannot overwrite the first.
    const auto a = writePrivateExportFile(root_, "same.pdf", bytes);
    const auto b = writePrivateExportFile(root_, "same.pdf", bytes);
    EXPECT_NE(a.parent_path(), b.parent_path());
    // A missing parent folder is reported by an exception and not created on the way.
    EXPECT_THROW(writePrivateExportFile(root_ / "missing", "x.pdf", bytes), std::system_error);
}

TEST_F(PdfExportTest, AnInsightsSourcesBecomeItsSourcesSection) {
    auto insights = std::make_shared<notes::InsightsRepository>(*db_);
    const auto insight = wait(notes_->create("Insight\nsummed up"));
    const auto titled = wait(notes_->create("Titled source\nbody"));
    const auto untitled = wait(notes_->create(""));
    for (const auto source : {titled, untitled}) {
        wait(insights->promoteToInsight(source, insight));
    }
    const auto longBody = std::string(100, 'x');
    // Clears the title and the preview so that the entry's title has to come from the body. The
    // 100 characters must then be cut to 80 with an ellipsis, and the quote must lose its outer
    // blanks.
    wait(db_->customStatement(
        "UPDATE thoughts SET title = NULL, preview = NULL, body_plaintext = '" + longBody +
        "', source_quote = '  said so  ' WHERE id = " + std::to_string(untitled)));
    // Only the titled source gets a number. The other was promoted after it but must still come
    // first, so the order expected below cannot be the order of promotion.
    wait(insights->ensureCitationNumber(titled));
    // Reads the row afresh on each call, so it sees what the SQL statement above changed. The id
    // has to exist, as the result is dereferenced unchecked.
    const auto row = [&](std::int64_t id) { return *wait(notes_->getThoughtById(id)); };

    const auto entries = wait(loadPdfSources(insights, row(insight)));
    ASSERT_EQ(entries.size(), 2U);
    // Unnumbered first, as the insights repository orders them.
    EXPECT_EQ(entries[0].citationNumber, std::nullopt);
    EXPECT_EQ(entries[0].title, std::string(80, 'x') + "…");
    EXPECT_EQ(entries[0].quote, "said so");
    EXPECT_EQ(entries[1].citationNumber, 1);
    EXPECT_EQ(entries[1].title, "Titled source");
    EXPECT_EQ(entries[1].quote, std::nullopt);

    // A plain note and an export without the repository have no sources section.
    EXPECT_TRUE(wait(loadPdfSources(insights, row(titled))).empty());
    // The same insight gave two entries above, so the empty result comes from the null repository
    // alone.
    EXPECT_TRUE(wait(loadPdfSources(nullptr, row(insight))).empty());
}

}  // namespace
}  // namespace kestrova::pdf
