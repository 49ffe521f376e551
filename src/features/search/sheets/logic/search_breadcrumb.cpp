/*
 * Builds a note's folder path by following parent links, chooses which of its names fit a width,
 * and shifts a folder's colour until it reads on its background. Fitting relies on the root-first
 * order of the path: the first and last names are the ones kept however narrow the space is.
 */
#include "features/search/sheets/logic/search_breadcrumb.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrova::search {

std::vector<db::River> riverPathFor(std::optional<std::int64_t> riverId,
                                    const std::map<std::int64_t, db::River>& folders) {
    std::vector<db::River> path;
    std::set<std::int64_t> seen;
    // The failed insert is what ends a cycle: with 1 under 2 and 2 under 1, the walk from 1 takes
    // both once and stops on meeting 1 again.
    while (riverId && seen.insert(*riverId).second) {
        const auto found = folders.find(*riverId);
        if (found == folders.end()) {
            break;
        }
        path.push_back(found->second);
        riverId = found->second.parentRiverId;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<BreadcrumbSegment> fitBreadcrumbSegments(
    const std::vector<std::string>& names, double width, double separatorWidth,
    const std::function<double(const BreadcrumbSegment&)>& measure) {
    std::vector<BreadcrumbSegment> all;
    for (std::size_t i = 0; i < names.size(); ++i) {
        all.push_back({names[i], i, i + 1 == names.size(), false});
    }
    // This also keeps an empty list away from `fits`, where size() - 1 would wrap around to a huge
    // number.
    if (all.size() <= 1 || !std::isfinite(width) || width <= 0) {
        return all;
    }
    const auto fits = [&](const std::vector<BreadcrumbSegment>& segments) {
        double total = separatorWidth * static_cast<double>(segments.size() - 1);
        for (const auto& s : segments) {
            total += measure(s);
        }
        return total <= width;
    };
    if (fits(all)) {
        return all;
    }
    const BreadcrumbSegment ellipsis{"...", std::nullopt, false, true};
    // The first folder, as many after it as fit, "..." and the note's own folder.
    for (long i = static_cast<long>(all.size()) - 3; i >= 0; --i) {
        // `i` is the last leading name kept. For A to E the tries are "A B C ... E", "A B ... E"
        // and "A ... E"; the longest that fits wins.
        std::vector<BreadcrumbSegment> candidate{all.front()};
        for (long k = 1; k <= i; ++k) {
            candidate.push_back(all[static_cast<std::size_t>(k)]);
        }
        candidate.push_back(ellipsis);
        candidate.push_back(all.back());
        if (fits(candidate)) {
            return candidate;
        }
    }
    // The shortest form, returned even when it is wider than the space.
    return {all.front(), ellipsis, all.back()};
}

}  // namespace kestrova::search

namespace kestrova::search {
namespace {

// Relative luminance of an sRGB colour, 0 for black to 1 for white; the alpha plays no part.
double luminanceOf(design::Argb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(design::redOf(c)) + 0.7152 * channel(design::greenOf(c)) +
           0.0722 * channel(design::blueOf(c));
}

// Lighter over darker, so the order of the arguments does not matter; white and black give 1.05 /
// 0.05 = 21.
double contrastOf(design::Argb a, design::Argb b) {
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

design::Argb readableBreadcrumbColor(design::Argb folder, design::Argb background, double opacity) {
    const design::Argb towards = luminanceOf(background) > 0.5 ? design::kBlack : design::kWhite;
    // Contrast is measured on the blended colour, since translucent words look closer to the
    // background than their own colour does.
    const auto shown = [&](design::Argb c) {
        return design::alphaBlend(design::withOpacity(c, opacity), background);
    };
    design::Argb color = folder;
    // Each step mixes from the original folder colour, so step 5 is a quarter of the way. Step 20
    // is plain black or white and is returned even if a low opacity still keeps the contrast under
    // 4.5.
    for (int step = 1; step <= 20 && contrastOf(shown(color), background) < 4.5; ++step) {
        color = design::lerpColor(folder, towards, step / 20.0);
    }
    return color;
}

}  // namespace kestrova::search
