#include "design/widgets/max_width_box.h"

#include <algorithm>

namespace kestrova::design {

MaxWidthBox::MaxWidthBox(int maxWidth, int spacing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing), maxWidth_(maxWidth) {}

void MaxWidthBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // Asking for exactly the cap makes a centred column take min(available, cap).
    natural = std::max(minimum, maxWidth_);
}

}  // namespace kestrova::design
