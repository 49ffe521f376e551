// The folder path under a search result: the folders from the root down to the note's own, and
// the segments that fit a width ("A > B > ... > E" when the whole path does not).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/app_database.h"
#include "design/color.h"

namespace kestrova::search {

// Root first. Stops at a missing folder or a cycle of parent links; empty without a folder.
std::vector<db::River> riverPathFor(std::optional<std::int64_t> riverId,
                                    const std::map<std::int64_t, db::River>& folders);

struct BreadcrumbSegment {
    std::string text;
    std::optional<std::size_t> folderIndex;  // into the path; none for "..."
    bool isCurrent = false;
    bool isEllipsis = false;
};

// `measure` gives a segment's single-line width; every gap costs `separatorWidth`. A width that
// is not positive (unknown) shows every segment.
std::vector<BreadcrumbSegment> fitBreadcrumbSegments(
    const std::vector<std::string>& names, double width, double separatorWidth,
    const std::function<double(const BreadcrumbSegment&)>& measure);

// A folder's colour as its breadcrumb words show it on `background` at `opacity`: moved towards
// black on a light background (white on a dark one) until the shown words reach a contrast of
// 4.5 to 1, the least small text needs; a colour that reads already is kept.
design::Argb readableBreadcrumbColor(design::Argb folder, design::Argb background, double opacity);

}  // namespace kestrova::search
