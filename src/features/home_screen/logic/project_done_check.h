// The celebration a project note's row plays when its last task is done: the values of its
// layers (wash, popping disc, check, ring, fade) at a point t of its 0..1 animation.
#pragma once

namespace kestrova::home {

struct ProjectDoneCheckFrame {
    double pop = 0;          // the disc's pop (may overshoot 1)
    double check = 0;        // how much of the check mark is drawn
    double ring = 0;         // how far the ring has spread (0: none)
    double fade = 0;         // 1: the disc is gone
    double washOpacity = 0;  // the accent wash over the row
    double discScale = 0.6;
    double discOpacity = 1;
    double fillStrength = 0;
};

ProjectDoneCheckFrame projectDoneCheckFrame(double t, bool reducedMotion);

}  // namespace kestrova::home
