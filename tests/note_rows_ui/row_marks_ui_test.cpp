// Marks of a drawn note row: the sensitive dot after the title marks (only while the list says
// the note is sensitive) and the attachment badge on the main icon of a note holding media.
#include <gtkmm/label.h>

#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "note_rows_ui_support.h"

namespace kestrova::home {
namespace {

using testing::NoteRowsUi;

Cairo::RefPtr<Cairo::ImageSurface> drawRow(const db::Thought& note, const NoteRowFlags& flags) {
    Gtk::Label pango;  // the row's texts are shaped through a widget's context
    NoteListEntry entry;
    entry.kind = NoteListEntryKind::thought;
    entry.thought = &note;
    const double h = noteRowHeight(entry);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, static_cast<int>(h));
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    paintNoteRow(pango, cr, entry, 0, 420, flags, DateTime::now());
    surface->flush();
    return surface;
}

// Pixels within a small distance of `color`.
int pixelsNear(const Cairo::RefPtr<Cairo::ImageSurface>& s, design::Argb color) {
    int count = 0;
    for (int y = 0; y < s->get_height(); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(s->get_data() + y * s->get_stride());
        for (int x = 0; x < s->get_width(); ++x) {
            const std::uint32_t p = row[x];
            int d = 0;
            for (int shift : {0, 8, 16}) {
                d += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                              static_cast<int>((color >> shift) & 0xFF));
            }
            count += d < 30 ? 1 : 0;
        }
    }
    return count;
}

void save(const Cairo::RefPtr<Cairo::ImageSurface>& s, const std::string& name) {
    design::gallery::saveArtifact(
        Glib::wrap(gdk_pixbuf_get_from_surface(s->cobj(), 0, 0, s->get_width(), s->get_height())),
        name);
}

TEST_F(NoteRowsUi, TheSensitiveDotAndTheAttachmentBadgeAmongTheTitleMarks) {
    const design::Argb error = design::ThemeRuntime::instance().drawn().scheme.error;
    db::Thought secret;
    secret.id = 41;
    secret.title = "Salary talk";
    secret.createdAt = secret.updatedAt = DateTime::now();
    NoteRowFlags flags;
    const int without = pixelsNear(drawRow(secret, flags), error);
    flags.sensitive = true;
    const auto marked = drawRow(secret, flags);
    EXPECT_GE(pixelsNear(marked, error) - without, 12) << "a dot in the error colour";
    save(marked, "note-row-sensitive-dot");

    db::Thought photo;
    photo.id = 42;
    photo.title = "Beach";
    photo.bodyFormat = "superdoc";
    photo.bodyJson =
        R"({"ops":[{"insert":{"image":"kestrova-media://asset/a1"}},{"insert":"\n"}]})";
    photo.createdAt = photo.updatedAt = DateTime::now();
    db::Thought plain = photo;
    plain.id = 43;
    plain.bodyJson = R"({"ops":[{"insert":"Beach\n"}]})";
    // The ink layout hides a lone page icon, and its badge with it: drawn in a classic theme.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    const auto withBadge = drawRow(photo, {});
    save(withBadge, "note-row-attachment-badge");
    // The badge's disc sits at the icon's bottom right, over what is otherwise row background.
    EXPECT_NE(
        design::gallery::compare(
            Glib::wrap(gdk_pixbuf_get_from_surface(withBadge->cobj(), 0, 0, 60, 40)),
            Glib::wrap(gdk_pixbuf_get_from_surface(drawRow(plain, {})->cobj(), 0, 0, 60, 40)), 8)
            .differingFraction,
        0);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// The pills of a busy task: none is dropped on a narrow row; they wrap and the row grows.
TEST_F(NoteRowsUi, CommitmentPillsThatDoNotFitWrapToANewRunAndTheRowGrows) {
    const DateTime now = DateTime::now();
    db::Thought task;
    task.id = 44;
    task.title = "Quarterly filing";
    task.isTask = true;
    task.createdAt = task.updatedAt = now;
    task.startDate = now.add(std::chrono::hours(30));
    task.endDate = now.add(std::chrono::hours(80));
    task.dueDate = now.add(std::chrono::hours(50));
    NoteListEntry entry;
    entry.kind = NoteListEntryKind::thought;
    entry.thought = &task;
    Gtk::Label pango;
    RowMeasure wide;
    wide.widget = &pango;
    wide.width = 900;
    wide.now = now;
    RowMeasure narrow = wide;
    narrow.width = 240;
    const double oneRun = noteRowHeight(entry, &wide);
    EXPECT_EQ(oneRun, noteRowHeight(entry));
    const double h = noteRowHeight(entry, &narrow);
    EXPECT_GE(h, oneRun + 27 + 6) << "a second run of pills, 6 below the first";

    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 240, static_cast<int>(h));
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    paintNoteRow(pango, cr, entry, 0, 240, {}, now);
    surface->flush();
    save(surface, "note-row-pills-wrapped");
    // The due pill fills the first run; the start and end pill stands on the second, below it.
    int inked = 0;
    for (int y = static_cast<int>(oneRun) - 2; y < surface->get_height(); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
        for (int x = 0; x < surface->get_width(); ++x) {
            inked += (row[x] & 0xFFFFFF) < 0xC0C0C0 ? 1 : 0;
        }
    }
    EXPECT_GE(inked, 40) << "the wrapped pill's icon and label";

    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    paintNoteRow(pango, cr, entry, 0, 240, {}, now);
    surface->flush();
    save(surface, "note-row-pills-wrapped-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::home
