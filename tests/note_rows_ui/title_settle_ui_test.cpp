// Frames of a drawn row's title settle at set times: plain at its start, a spectral front that
// has crossed only the start of the title early on, most of it later, and plain again once the
// tint has faded, in a light and a dark theme.
#include <gtkmm/label.h>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "note_rows_ui_support.h"

namespace kestrova::home {
namespace {

using testing::NoteRowsUi;

constexpr int kWidth = 520;

Cairo::RefPtr<Cairo::ImageSurface> drawTitleFrame(const db::Thought& note, double settleMs) {
    Gtk::Label pango;
    NoteListEntry entry;
    entry.kind = NoteListEntryKind::thought;
    entry.thought = &note;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth,
                                               static_cast<int>(noteRowHeight(entry)));
    auto cr = Cairo::Context::create(surface);
    design::cairo::setColor(cr, design::ThemeRuntime::instance().drawn().scheme.surface);
    cr->paint();
    NoteRowFlags flags;
    flags.titleSettleMs = settleMs;
    paintNoteRow(pango, cr, entry, 0, kWidth, flags, DateTime::now());
    surface->flush();
    return surface;
}

// The leftmost and rightmost columns where two frames differ visibly; none when they agree.
std::optional<std::pair<int, int>> differingColumns(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                                                    const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    std::optional<std::pair<int, int>> span;
    for (int y = 0; y < a->get_height(); ++y) {
        const auto* ra =
            reinterpret_cast<const std::uint32_t*>(a->get_data() + y * a->get_stride());
        const auto* rb =
            reinterpret_cast<const std::uint32_t*>(b->get_data() + y * b->get_stride());
        for (int x = 0; x < a->get_width(); ++x) {
            int d = 0;
            for (int shift : {0, 8, 16}) {
                d = std::max(d, std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                                         static_cast<int>((rb[x] >> shift) & 0xFF)));
            }
            if (d > 24) {
                span = span ? std::pair{std::min(span->first, x), std::max(span->second, x)}
                            : std::pair{x, x};
            }
        }
    }
    return span;
}

TEST_F(NoteRowsUi, TheTitleSettleFramesAtSetTimes) {
    db::Thought note;
    note.id = 51;
    note.title = "Quarterly garden plan and the seed order";
    note.createdAt = note.updatedAt = DateTime::now();
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        SCOPED_TRACE(design::themeModeName(mode));
        design::ThemeRuntime::instance().apply(mode, false);
        const auto plain = drawTitleFrame(note, -1);
        EXPECT_FALSE(differingColumns(plain, drawTitleFrame(note, 0)));

        const auto early = differingColumns(plain, drawTitleFrame(note, 60));
        const auto later = drawTitleFrame(note, 300);
        const auto crossed = differingColumns(plain, later);
        ASSERT_TRUE(early && crossed);
        // The front moves left to right: after 60 ms it has passed a small part of the title.
        EXPECT_NEAR(early->first, crossed->first, 4);
        EXPECT_LT(early->second, crossed->second - 80);

        // By 1300 ms the last point's tint has faded; the end shows the plain title.
        EXPECT_FALSE(differingColumns(plain, drawTitleFrame(note, 1350)));
        EXPECT_FALSE(differingColumns(plain, drawTitleFrame(note, 1400)));
        design::gallery::saveArtifact(
            Glib::wrap(
                gdk_pixbuf_get_from_surface(later->cobj(), 0, 0, kWidth, later->get_height())),
            std::string("note-row-title-settle-") + std::string(design::themeModeName(mode)));
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::home
