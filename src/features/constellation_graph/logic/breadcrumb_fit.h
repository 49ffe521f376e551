// Fitting the focus trail into one breadcrumb line over measured label widths: the most recent
// earlier steps stay, the oldest fold into "…".
#pragma once

#include <vector>

namespace kestrova::constellation {

struct BreadcrumbInput {
    double available = 0;
    double skyWidth = 0;             // label "Sky"
    double ellipsisWidth = 0;        // label "…"
    double currentWidth = 0;         // the current note's label, in the current style
    std::vector<double> stepWidths;  // step 1..n-1, oldest first
};

struct BreadcrumbStep {
    int step = 0;  // 1-based step number (backTo argument)
    double maxWidth = 0;
};

struct BreadcrumbFit {
    std::vector<BreadcrumbStep> shown;
    std::vector<int> hidden;  // step numbers, trail order
    double rowWidth = 0;
    double currentMax = 220;
};

BreadcrumbFit fitBreadcrumb(const BreadcrumbInput& in);

}  // namespace kestrova::constellation
