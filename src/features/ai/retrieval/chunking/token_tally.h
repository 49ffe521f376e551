// TokenTally: the fixed token estimate of the chunker counted one code point at a time, so a
// caller can stop anywhere and know the estimate of what it has read (EstimatedTokenBudget::
// estimate is this over a whole text). Words (runs of letters, any non-ASCII included) cost by
// their length, digits one each, other visible ASCII two each, white space nothing.
#pragma once

#include <cmath>
#include <cstddef>

namespace kestrova::retrieval {

class TokenTally {
  public:
    // Letters and everything beyond ASCII extend the current word.
    static bool extendsWord(char32_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
    }
    static double wordCost(std::size_t length) {
        if (length == 0) {
            return 0.0;
        }
        return length <= 6 ? 1.0 : 1.0 + std::ceil(static_cast<double>(length - 6) / 2.8);
    }

    void add(char32_t c) {
        if (extendsWord(c)) {
            ++word_;
            return;
        }
        closeWord();
        if (c >= '0' && c <= '9') {
            closed_ += 1;
        } else if (c != '\t' && c != '\n' && c != '\r' && c != ' ') {
            closed_ += 2;
        }
    }

    // Everything read so far, the open word included. Every part is a whole number, so sums of
    // tallies are exact.
    double total() const { return closed_ + wordCost(word_); }
    // What the words and marks before the open word cost.
    double closed() const { return closed_; }
    // Code points of the word still open at the end of what was read (0 when none).
    std::size_t openWord() const { return word_; }

  private:
    void closeWord() {
        closed_ += wordCost(word_);
        word_ = 0;
    }

    double closed_ = 0.0;
    std::size_t word_ = 0;
};

}  // namespace kestrova::retrieval
