// ThoughtVisual: which glyphs a note row draws for a note, in which colours, with how many text
// lines and what checklist progress. Derived from the note's traits alone, so a list row without
// its body gets the same visual as the note read in full. The drawing itself belongs to the rows.
#pragma once

#include <optional>
#include <string>

#include "design/color.h"
#include "design/theme/app_theme_data.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::notes {

// The Material glyphs a visual may name.
enum class ThoughtGlyph {
    schedule,
    layersOutlined,
    linkOutlined,
    notificationsNone,
    descriptionOutlined,
    micNoneRounded,
    imageOutlined,
    insertDriveFileOutlined,
};

// The glyph's Material icon name ("layers_outlined").
const char* glyphName(ThoughtGlyph glyph);

// The reminder mark's own colour (drawn at full opacity where the row has nothing else).
inline constexpr design::Argb kReminderColor = 0xFFD58BC6;
inline constexpr design::Argb kVoiceColor = 0xFF9B4658;

struct ThoughtVisual {
    std::optional<ThoughtGlyph> icon;
    std::optional<ThoughtGlyph> secondaryIcon;
    std::optional<ThoughtGlyph> tertiaryIcon;
    std::optional<design::Argb> iconColor;
    std::optional<design::Argb> secondaryIconColor;
    std::optional<design::Argb> tertiaryIconColor;
    bool showAttachmentIndicator = false;
    std::optional<int> lineCount;              // 1, 2 or 3 text lines, by text length
    std::optional<std::string> progressLabel;  // "done/total" for project notes
    std::optional<double> progress;
    std::optional<std::string> festiveEventId{};

    bool isEmpty() const { return *this == ThoughtVisual{}; }

    // `accent`: the coloured style; without it every glyph is drawn in the muted colour.
    static ThoughtVisual fromTraits(const design::AppThemeData& theme, const ThoughtTraits& traits,
                                    bool accent);
    // fromTraits, then the festive mark when the note's title names the event now active.
    static ThoughtVisual resolve(const design::AppThemeData& theme, const ThoughtTraits& traits,
                                 bool accent,
                                 const std::optional<std::string>& currentFestiveEventId);

    friend bool operator==(const ThoughtVisual&, const ThoughtVisual&) = default;
};

}  // namespace kestrova::notes
