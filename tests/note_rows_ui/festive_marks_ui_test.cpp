// The festive marks and the insight source count on drawn note rows: the event mark in a festive
// note's icon place, the "cursed" badge, cobwebs over an untouched note, and the list taking them
// from the festive holders and the stored insight sources.
#include <gtkmm/label.h>

#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/festive_providers.h"
#include "features/festive/widgets/festive_marks.h"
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

Glib::RefPtr<Gdk::Pixbuf> pixbuf(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
    return Glib::wrap(
        gdk_pixbuf_get_from_surface(s->cobj(), 0, 0, s->get_width(), s->get_height()));
}

double differing(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                 const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    return design::gallery::compare(pixbuf(a), pixbuf(b), 8).differingFraction;
}

int pixelsNear(const Cairo::RefPtr<Cairo::ImageSurface>& s, design::Argb color) {
    int count = 0;
    for (int y = 0; y < s->get_height(); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(s->get_data() + y * s->get_stride());
        for (int x = 0; x < s->get_width(); ++x) {
            int d = 0;
            for (int shift : {0, 8, 16}) {
                d += std::abs(static_cast<int>((row[x] >> shift) & 0xFF) -
                              static_cast<int>((color >> shift) & 0xFF));
            }
            count += d < 30 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(NoteRowsUi, FestiveMarksCursedBadgeCobwebsAndSourceCountOnARow) {
    // A classic theme: the ink layout leaves a lone page icon (and so the mark) out.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    db::Thought note;
    note.id = 13;
    note.title = "  halloween ";
    note.createdAt = note.updatedAt = DateTime::now();
    const auto plain = drawRow(note, {});

    // The bat replaces the page icon only while Halloween is the current event.
    NoteRowFlags flags;
    flags.festiveEventId = "christmas";
    EXPECT_EQ(differing(drawRow(note, flags), plain), 0);
    flags.festiveEventId = "halloween";
    const auto marked = drawRow(note, flags);
    EXPECT_GT(differing(marked, plain), 0.001) << "the flying bat in the icon's place";
    design::gallery::saveArtifact(pixbuf(marked), "note-row-festive-mark");

    // A task never wears the mark.
    db::Thought task = note;
    task.isTask = true;
    EXPECT_EQ(differing(drawRow(task, flags), drawRow(task, {})), 0);

    flags.cursed = true;
    const auto cursed = drawRow(note, flags);
    EXPECT_GE(pixelsNear(cursed, 0xFF6C3BD1), 6) << "the badge's text on a light theme";
    design::gallery::saveArtifact(pixbuf(cursed), "note-row-cursed-badge");

    flags.cursed = false;
    flags.cobwebLevel = 3;
    const auto webbed = drawRow(note, flags);
    EXPECT_GT(differing(webbed, marked), 0.004) << "webs over the row";
    design::gallery::saveArtifact(pixbuf(webbed), "note-row-cobwebs");
    // The same note always wears the same webs; a swept web is gone at the sweep's end.
    EXPECT_EQ(differing(webbed, drawRow(note, flags)), 0);
    flags.cobwebSweep = 1;
    EXPECT_EQ(differing(drawRow(note, flags), marked), 0);

    db::Thought insight = note;
    insight.title = "What the sources say";
    insight.isInsight = true;
    NoteRowFlags counted;
    counted.insightSources = "2 sources";
    const auto withCount = drawRow(insight, counted);
    EXPECT_GT(differing(withCount, drawRow(insight, {})), 0.01);
    design::gallery::saveArtifact(pixbuf(withCount), "note-row-insight-sources");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

TEST_F(NoteRowsUi, TheListTakesFestiveStateAndSourceCountsFromTheirHolders) {
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicDark, false);
    auto rig = start("festive-rows", 900, 560);
    const auto halloween = note(*rig, "Halloween");
    const auto cursed = note(*rig, "The thirteenth note of the day");
    const auto old = note(*rig, "Untouched since summer");
    const auto insight = note(*rig, "Insight about autumn");
    const auto source = note(*rig, "A source");
    runUntilComplete(rig->database().customUpdate("UPDATE thoughts SET is_insight = 1 WHERE id = ?",
                                                  {insight}, {{"thoughts"}}));
    runUntilComplete(rig->database().customUpdate("UPDATE thoughts SET insight_id = ? WHERE id = ?",
                                                  {insight, source}, {{"thoughts"}}));
    entryOf(*rig, old);

    auto& container = rig->container();
    container.notifier(festive::festiveProvider)
        ->set({true, std::string(festive::kHalloween), festive::FestivePhase::peak});
    container.notifier(festive::cursedThoughtIdProvider)->set(cursed);
    container.notifier(festive::cobwebLevelsProvider)->set({{old, 3}, {halloween, 1}});
    NoteListView& list = rig->screen().list();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const NoteListData* d = list.data();
            return d != nullptr && d->festive.eventId && d->insightSourceCounts &&
                   d->insightSourceCounts->contains(insight) && d->festive.cursed(cursed);
        },
        5000));
    EXPECT_EQ(list.data()->festive.cobwebLevel(old), 3);
    EXPECT_EQ(list.data()->insightSourceCounts->at(insight), 1);
    screenshot(rig->window(), "note-list-festive");
    // The badge explains itself under the pointer. The list tests a move against the badge of
    // its last frame, so the pointer goes where two drawn frames agree the badge and its row are:
    // a frame drawn while the row still moves, or before a refresh has been laid out, has it
    // elsewhere (or nowhere).
    RowRect badge;
    std::optional<std::pair<RowRect, int>> drawn;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            if (!gtk_test::drawNow(list.canvas(), 1000) || !list.cursedBadge() ||
                list.cursedBadge()->first != cursed) {
                return false;
            }
            const RowRect now = list.cursedBadge()->second;
            const int rowTop = list.rowRect(list.thoughtIndex(cursed)).get_y();
            const bool settled = now.w > 0 && drawn && drawn->first.x == now.x &&
                                 drawn->first.y == now.y && drawn->first.w == now.w &&
                                 drawn->second == rowTop;
            drawn = std::pair{now, rowTop};
            badge = now;
            return settled;
        },
        3000))
        << "the cursed note's badge never settled in a drawn frame";
    // The pointer's moves reach the list when the loop has read them: waited for, not timed.
    pointAtRow(*rig, cursed, badge.x + badge.w / 2, badge.y + badge.h / 2);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return list.tooltipShown() == festive::kCursedBadgeTooltip; }, 3000))
        << list.tooltipShown();
    pointAtRow(*rig, cursed, badge.x + badge.w + 120, badge.y + badge.h / 2);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return list.tooltipShown() != festive::kCursedBadgeTooltip; }, 3000));

    // The season ends: no curse, no webs, though the holders still name them.
    container.notifier(festive::festiveProvider)->set({});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !list.data()->festive.eventId; }, 5000));
    EXPECT_FALSE(list.data()->festive.cursed(cursed));
    EXPECT_EQ(list.data()->festive.cobwebLevel(old), 0);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::home
