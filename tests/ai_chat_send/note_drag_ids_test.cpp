// The text of a note drag, as the note list writes it and the chat composer reads it.
#include <gtest/gtest.h>

#include "notes/logic/note_drag_ids.h"

namespace kestrova::notes {
namespace {

TEST(NoteDragIds, ReadsOnlyWellFormedIdLists) {
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
        {"7", {7}},   {"3,1,2", {3, 1, 2}},
        {"", {}},     {"0", {}},
        {"-3", {}},   {"1,,2", {}},
        {"1,2,", {}}, {"12a", {}},
        {" 4", {}},   {"99999999999999999999", {}},  // beyond 64 bits
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(decodeNoteDragIds(text), ids) << '"' << text << '"';
    }
    EXPECT_EQ(encodeNoteDragIds({5, 9}), "5,9");
    EXPECT_EQ(decodeNoteDragIds(encodeNoteDragIds({5, 9})), (std::vector<std::int64_t>{5, 9}));
}

}  // namespace
}  // namespace kestrova::notes
