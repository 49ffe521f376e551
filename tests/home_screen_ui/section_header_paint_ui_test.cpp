// A section header of the note list drawn through the list's kept layouts paints what a layout
// made afresh paints, and the kept layouts tell texts of other looks apart.
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <vector>

#include "features/home_screen/widgets/note_list_paint.h"
#include "home_ui_support.h"

namespace kestrova::home {
namespace {

using testing::HomeUiTest;

class SectionHeaderPaintUi : public HomeUiTest {
  protected:
    SectionHeaderPaintUi() : HomeUiTest(false) {}
};

TEST_F(SectionHeaderPaintUi, AHeaderFromTheKeptLayoutsPaintsWhatAFreshLayoutPaints) {
    Gtk::Label widget;
    NoteListEntry header;
    header.kind = NoteListEntryKind::sectionHeader;
    header.label = "Earlier this week";
    const auto paint = [&](RowTextCache* texts) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 380, 48);
        auto cr = Cairo::Context::create(surface);
        RowPaintState state;
        state.texts = texts;
        paintRow(widget, cr, header, 0, 380, state, DateTime::now());
        surface->flush();
        const unsigned char* data = surface->get_data();
        return std::vector<unsigned char>(data, data + surface->get_stride() * 48);
    };
    const std::vector<unsigned char> fresh = paint(nullptr);
    ASSERT_TRUE(std::any_of(fresh.begin(), fresh.end(), [](unsigned char c) { return c != 0; }));
    RowTextCache texts;
    EXPECT_EQ(paint(&texts), fresh) << "laid out into the kept layouts";
    EXPECT_EQ(paint(&texts), fresh) << "drawn from them";

    // The same text in the same size, weight and width, but spaced, in another family or
    // centred, is another layout.
    const design::TextSpec plain{12.5, 600, 0, "Inter", 2, 200};
    const auto kept = texts.layout(widget, "Today", plain);
    EXPECT_EQ(texts.layout(widget, "Today", plain), kept);
    design::TextSpec spaced = plain;
    spaced.letterSpacing = 1.5;
    design::TextSpec serif = plain;
    serif.family = "Serif";
    design::TextSpec centred = plain;
    centred.centred = true;
    for (const design::TextSpec& other : {spaced, serif, centred}) {
        EXPECT_NE(texts.layout(widget, "Today", other), kept);
    }
}

}  // namespace
}  // namespace kestrova::home
