// Frees the text buffer of a closed note a slice at a time on the main loop.
#pragma once

#include <cstddef>

// Declared only: the journeys ask buffersRetiring() without gtkmm's headers.
namespace Glib {
template <class T_CppObject>
class RefPtr;
}
namespace Gtk {
class TextBuffer;
}

namespace kestrova::thought_editor::view {

// Takes `buffer` from a view that is going away and frees it in slices of lines on idle turns of
// low priority (each turn bounded by kRetireTurnBudget): a 20 MB note's 200,000 lines held the
// main loop for seconds when freed whole as its page went, so the next note showed that late.
// A short one is left to be freed as usual. Nothing may use the buffer after this: its signal
// handlers are dropped before the first slice.
void retireBuffer(Glib::RefPtr<Gtk::TextBuffer> buffer);

// Buffers handed over and not yet freed (for tests and the benchmarks).
std::size_t buffersRetiring();

}  // namespace kestrova::thought_editor::view
