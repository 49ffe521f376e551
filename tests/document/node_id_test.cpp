// New block ids: random version 4 UUIDs in the lowercase form stored notes already hold, and
// never the same twice, on any thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {
namespace {

TEST(NodeIds, AreLowercaseVersion4UuidsAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        const std::string id = newNodeId();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t k = 0; k < id.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                ASSERT_EQ(id[k], '-') << id;
            } else {
                ASSERT_NE(std::string("0123456789abcdef").find(id[k]), std::string::npos) << id;
            }
        }
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        ASSERT_TRUE(seen.insert(id).second) << id;
    }
    // Other threads draw their own ids, none of them one of these.
    std::vector<std::vector<std::string>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& ids : drawn) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i) {
                ids.push_back(newNodeId());
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& ids : drawn) {
        for (const auto& id : ids) {
            EXPECT_TRUE(seen.insert(id).second) << id;
        }
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
