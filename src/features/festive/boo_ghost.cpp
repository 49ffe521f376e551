#include "features/festive/boo_ghost.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::festive {

namespace {

constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};

bool isBoo(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    // Only the three letters matter: no other character folds to "b" or "o".
    if (text.size() != 3) {
        return false;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(text[0]) == 'b' && lower(text[1]) == 'o' && lower(text[2]) == 'o';
}

}  // namespace

BooGhostFrame booGhostFrame(double t, double atX, double atY) {
    t = std::clamp(t, 0.0, 1.0);
    const double shake = t < 0.25 ? 2.2 * std::sin(120 * t) * (1 - t / 0.25) : 0;
    BooGhostFrame f;
    f.x = atX + 4 + shake + 6 * std::sin(8 * t);
    f.y = atY - 30 - 38 * kEaseOut(t);
    f.opacity = std::clamp(t < 0.15 ? t / 0.15 : 1 - (t - 0.15) / 0.85, 0.0, 1.0);
    return f;
}

bool BooTrigger::feed(std::int64_t paragraph, std::string_view text, bool caretCollapsedAtEnd) {
    const bool boo = caretCollapsedAtEnd && isBoo(text);
    if (!boo) {
        if (calledBy_ == paragraph && !isBoo(text)) {
            calledBy_.reset();
        }
        return false;
    }
    if (calledBy_ == paragraph) {
        return false;
    }
    calledBy_ = paragraph;
    return true;
}

}  // namespace kestrova::festive
