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

}  // namespace kestrova::search
