// Where the first character of a buffer line stands (the box `get_iter_location` gives for the
// line's start), kept between frames for the marks drawn beside lines: list bullets and numbers,
// quote bars. Each ask of the text view lays the line out again (the text layout keeps one
// line's layout at a time), so a frame of the saving badge or of the caret laid out every marked
// line of its strip again. A kept place is relative to its line's top, and it is dropped whenever
// anything the line's layout depends on may have changed: text from the line on (line numbers
// below it shift, and a line without a strong direction takes the one of the lines above it),
// text below a top run of such lines (they take the direction of the first line below that has
// one), a tag over it, the tag table or a tag's size, the view's style, direction, margins or
// width, a preedit, the caret's line (a line without a strong direction follows the keyboard's
// while the caret is on it) and the keyboard's direction. A line whose height is not what it was
// when its place was kept is measured again, and one that starts with an embedded widget (whose
// size changes with no word to the buffer) is measured every time.
//
// With the box, the line's direction as the text view laid it out and the x where its text
// starts (its left end, or its right end when it reads from the right): a right-to-left line's
// marks stand right of it. The layout's own answer is read where it shows one (the start's
// strong cursor stands right of the first character); a line whose first character has no width
// (an empty line) shows none, and takes the direction GTK's rule gives it (its own strong
// characters, else the keyboard's under the caret, else the lines' above, else below).
#pragma once

#include <gtkmm/textview.h>

#include <map>

namespace kestrova::thought_editor::view {

// The direction of the first strong left-to-right or right-to-left character of `utf8`, the test
// GTK 3's text layout makes for a line's own direction; neutral when there is none.
PangoDirection strongDirectionOf(const char* utf8);

class LineStartPlaces {
  public:
    explicit LineStartPlaces(Gtk::TextView& view);
    ~LineStartPlaces();
    LineStartPlaces(const LineStartPlaces&) = delete;
    LineStartPlaces& operator=(const LineStartPlaces&) = delete;

    struct LineStart {
        Gdk::Rectangle box;  // the first character's, in buffer coordinates
        int edge = 0;        // where the text starts: its left end, or its right end
        bool rightToLeft = false;
    };
    LineStart startOf(int line);
    // The first character's box of `line`, in buffer coordinates.
    Gdk::Rectangle at(int line) { return startOf(line).box; }
    void clear() { places_.clear(); }

  private:
    struct Place {
        int x = 0;
        int dy = 0;  // from the line's top
        int width = 0;
        int height = 0;
        int lineHeight = 0;
        int edge = 0;
        bool rightToLeft = false;
    };
    // What the layout of every line depends on in the view itself.
    struct ViewKey {
        int width = -1;
        int leftMargin = 0;
        int rightMargin = 0;
        int indent = 0;
        int leftBorder = 0;
        int rightBorder = 0;
        int direction = 0;
        int justification = 0;
        int wrapMode = 0;
        int pixelsAbove = 0;
        int pixelsBelow = 0;
        int pixelsInside = 0;
        bool operator==(const ViewKey&) const = default;
    };
    ViewKey viewKey() const;
    void dropFrom(int line);
    void dropLines(int first, int last);
    // After text changed in `line`: the lines above it, when none of them has a strong direction.
    void dropNeutralTopAbove(int line);
    void caretMoved(const GtkTextIter* to);
    // GTK's rule for the direction of a line its layout shows none for.
    bool ruledRightToLeft(int line) const;

    static void onTextChanged(GtkTextBuffer* buffer, GtkTextIter* at, gpointer self);
    static void onTagChanged(GtkTextBuffer* buffer, GtkTextTag* tag, GtkTextIter* start,
                             GtkTextIter* end, gpointer self);

    Gtk::TextView& view_;
    GtkTextBuffer* buffer_ = nullptr;
    GtkTextTagTable* table_ = nullptr;
    GdkKeymap* keymap_ = nullptr;
    // Where the caret stood when last seen: the buffer keeps it where edits move that line.
    GtkTextMark* caretWas_ = nullptr;
    std::map<int, Place> places_;
    ViewKey key_;
    gulong bufferHandlers_[7] = {};
    gulong keymapHandler_ = 0;
    gulong tableHandlers_[2] = {};
    gulong viewHandlers_[4] = {};
};

}  // namespace kestrova::thought_editor::view
