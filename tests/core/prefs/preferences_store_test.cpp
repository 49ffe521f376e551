/*
 * Exercises PreferencesStore against real files, with a temporary folder for each case. The usual
 * path is to open a store on a folder, write through the setters, save by flush() or by letting
 * the store go out of scope, and check the result through a second store or by parsing
 * preferences.json directly. Other tests put a damaged or odd file in place first and look at what
 * the store makes of it. The folder has to be declared before the store, since the store's
 * destructor may still save into it.
 */
#include "core/prefs/preferences_store.h"
#include "core/prefs/preferences_file_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"
#include "core/platform/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Names of the set-aside copies in the folder. Directory order is unspecified, so the tests that
// use the first name check beforehand that there is exactly one.
std::vector<std::string> corruptCopiesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // With position 0, rfind can match only at the start of the name, so this is a prefix test
        // that passes over preferences.json itself.
        if (name.rfind("preferences.json.corrupt-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Reads past the store, so a test sees what is on disk and not what is in memory. A missing file
// throws from value() and malformed JSON from parse(). Flush or destroy the store first, or a
// pending write may not be there yet.
nlohmann::json fileJson(const fs::path& folder) {
    return nlohmann::json::parse(readFileIfExists(folder / "preferences.json").value());
}

TEST(PreferencesStoreTest, EveryKindSurvivesARestartIncludingUnicode) {
    TempFolder folder;
    const std::vector<std::string> list = {"первый", "", "emoji 🦉", "tab\tquote\""};
    {
        PreferencesStore store(folder.path());
        store.setBool("flag_v1", true);
        store.setInt("min_v1", std::numeric_limits<std::int64_t>::min());
        // This value has no exact double: it would round up to 9223372036854775808. Getting it
        // back unchanged shows that ints do not pass through floating point.
        store.setInt("max_v1", std::numeric_limits<std::int64_t>::max());
        // A double without a fraction shows whether the file keeps the kind: stored as plain 3 it
        // would come back as an int, and getInt would answer below.
        store.setDouble("whole_double_v1", 3.0);
        store.setDouble("fraction_v1", -0.1);
        store.setString("ключ_v1", "значение 🌊");
        store.setString("empty_v1", "");
        store.setStringList("list_v1", list);
        store.setStringList("empty_list_v1", {});
        // no flush: the destructor saves what is pending
    }
    PreferencesStore reopened(folder.path());
    EXPECT_EQ(reopened.getBool("flag_v1"), true);
    EXPECT_EQ(reopened.getInt("min_v1"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(reopened.getInt("max_v1"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(reopened.getDouble("whole_double_v1"), 3.0);
    EXPECT_EQ(reopened.getInt("whole_double_v1"), std::nullopt);  // still a double
    EXPECT_EQ(reopened.getDouble("fraction_v1"), -0.1);
    EXPECT_EQ(reopened.getString("ключ_v1"), "значение 🌊");
    EXPECT_EQ(reopened.getString("empty_v1"), "");
    EXPECT_EQ(reopened.getStringList("list_v1"), list);
    EXPECT_EQ(reopened.getStringList("empty_list_v1"), std::vector<std::string>{});
    EXPECT_EQ(reopened.keys().size(), 9u);
}

TEST(PreferencesStoreTest, WrongTypedReadsAreAbsentExceptIntAsDouble) {
    TempFolder folder;
    PreferencesStore store(folder.path());
    store.setBool("b", false);
    store.setInt("i", 42);
    store.setDouble("d", 2.5);
    store.setString("s", "true");
    store.setStringList("l", {"1"});

    // Which getter answers for which stored kind (b, i, d, s, l).
    struct Row {
        const char* key;
        bool asBool, asInt, asDouble, asString, asList;
    };
    // Each row gives the answers in the order bool, int, double, string, list. Only i has two, as
    // an int may be read as a double; the other way round, 2.5 is not cut down to an int, and the
    // string "true" is not taken for a bool.
    const std::vector<Row> table = {
        {"b", true, false, false, false, false}, {"i", false, true, true, false, false},
        {"d", false, false, true, false, false}, {"s", false, false, false, true, false},
        {"l", false, false, false, false, true}, {"missing", false, false, false, false, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store.getBool(row.key).has_value(), row.asBool);
        EXPECT_EQ(store.getInt(row.key).has_value(), row.asInt);
        EXPECT_EQ(store.getDouble(row.key).has_value(), row.asDouble);
        EXPECT_EQ(store.getString(row.key).has_value(), row.asString);
        EXPECT_EQ(store.getStringList(row.key).has_value(), row.asList);
    }
    EXPECT_EQ(store.getDouble("i"), 42.0);
    EXPECT_EQ(store.getBool("b"), false);  // a stored false is present, not absent

    // Re-typing a key replaces the old value.
    store.setString("i", "now text");
    EXPECT_EQ(store.getInt("i"), std::nullopt);
    EXPECT_EQ(store.getString("i"), "now text");
}

TEST(PreferencesStoreTest, BadInputIsRefusedAndChangesNothing) {
    TempFolder folder;
    PreferencesStore store(folder.path());
    store.setString("kept", "old");
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 is no continuation byte, so the text is
    // malformed as a key, a value or a list item.
    const std::string invalidUtf8 = "bad \xC3\x28 text";
    EXPECT_THROW(store.setString(invalidUtf8, "x"), std::invalid_argument);
    EXPECT_THROW(store.setString("kept", invalidUtf8), std::invalid_argument);
    EXPECT_THROW(store.setStringList("kept", {"fine", invalidUtf8}), std::invalid_argument);
    // The length 10 counts the zero byte (3 + 1 + 6); without it the constructor would stop there
    // and pass a plain "nul".
    EXPECT_THROW(store.setString("kept", std::string("nul\0inside", 10)), std::invalid_argument);
    // JSON cannot express NaN or infinity, so they have to be turned away at the setter, before
    // any save.
    EXPECT_THROW(store.setDouble("kept", std::nan("")), std::invalid_argument);
    EXPECT_THROW(store.setDouble("kept", std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_EQ(store.getString("kept"), "old");
    EXPECT_EQ(store.keys(), std::vector<std::string>{"kept"});
}

TEST(PreferencesStoreTest, RemoveClearAndKeysArePersisted) {
    TempFolder folder;
    {
        PreferencesStore store(folder.path());
        store.setInt("a", 1);
        store.setInt("b", 2);
        store.setInt("c", 3);
        EXPECT_TRUE(store.remove("b"));
        EXPECT_FALSE(store.remove("b"));
        EXPECT_TRUE(store.containsKey("a"));
        EXPECT_FALSE(store.containsKey("b"));
        EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "c"}));
        store.flush();
        EXPECT_EQ(fileJson(folder.path()), nlohmann::json::parse(R"({"a":1,"c":3})"));
    }
    {
        PreferencesStore store(folder.path());
        EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "c"}));
        // No flush follows: the destructor has to save the emptied state too, or the next store
        // would find a and c again.
        store.clear();
    }
    EXPECT_TRUE(PreferencesStore(folder.path()).keys().empty());
}

TEST(PreferencesStoreTest, CorruptFileIsKeptAsideAndStoreStartsEmpty) {
    // A truncated object, two valid JSON texts whose top level is not an object, and bytes that
    // are not UTF-8. They share one outcome: the store starts empty and the old bytes stay in a
    // copy.
    for (const std::string content : {"{\"half\": tr", "[1, 2]", "\"text\"", "\xFF\xFE{}"}) {
        SCOPED_TRACE(content);
        TempFolder folder;
        writeFileAtomically(folder / "preferences.json", content);
        PreferencesStore store(folder.path());
        EXPECT_TRUE(store.keys().empty());
        const auto copies = corruptCopiesIn(folder.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFileIfExists(folder / copies[0]), content);

        store.setBool("fresh", true);
        store.flush();
        EXPECT_EQ(fileJson(folder.path()), nlohmann::json::parse(R"({"fresh":true})"));
    }
}

// Damage that used to crash or freeze every start: nesting past the JSON reader's bound and a
// file far larger than settings ever are.
TEST(PreferencesStoreTest, DeepOrOversizedFileIsKeptAsideAndStoreStartsEmpty) {
    const auto deep = [](std::size_t depth) {
        return "{\"k\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // The first two rows are extreme in nesting but only about 200 KB and 20 KB long; the third is
    // flat but holds 17 * 1048576 characters. Depth and size are thus tested apart.
    const std::vector<std::string> rows = {
        deep(100000),
        deep(10000),
        "{\"big\":\"" + std::string(std::size_t{17} << 20, 'x') + "\"}",
    };
    for (const std::string& content : rows) {
        SCOPED_TRACE(content.size());
        TempFolder folder;
        writeFileAtomically(folder / "preferences.json", content);
        PreferencesStore store(folder.path());
        EXPECT_TRUE(store.keys().empty());
        const auto copies = corruptCopiesIn(folder.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFileIfExists(folder / copies[0]), content);
        store.setBool("fresh", true);
        store.flush();
        EXPECT_EQ(fileJson(folder.path()), nlohmann::json::parse(R"({"fresh":true})"));
    }
}

TEST(PreferencesStoreTest, NestedValuesWithinTheBoundAreKeptAndWrittenCompact) {
    TempFolder folder;
    const std::string content = "{\"k\": " + std::string(500, '[') + std::string(500, ']') + "}";
    writeFileAtomically(folder / "preferences.json", content);
    {
        PreferencesStore store(folder.path());
        EXPECT_TRUE(store.containsKey("k"));
        store.setInt("n", 1);
    }
    const auto saved = readFileIfExists(folder / "preferences.json");
    ASSERT_TRUE(saved);
    // Indented, 500 levels would take about 500 * 500 * 2 spaces.
    EXPECT_LT(saved->size(), content.size() + 16);
    EXPECT_TRUE(corruptCopiesIn(folder.path()).empty());
}

TEST(PreferencesStoreTest, EmptyFileIsAnEmptyStoreNotCorruption) {
    TempFolder folder;
    // Whitespace alone is not valid JSON, yet it has to count as nothing stored, with no copy set
    // aside.
    writeFileAtomically(folder / "preferences.json", " \n");
    PreferencesStore store(folder.path());
    EXPECT_TRUE(store.keys().empty());
    EXPECT_TRUE(corruptCopiesIn(folder.path()).empty());
}

TEST(PreferencesStoreTest, UnknownKindsInTheFileAreKeptButReadAbsent) {
    TempFolder folder;
    // No getter fits null, an object or a list of mixed items, and big is 2^64 - 1, beyond the
    // largest signed 64-bit int, 2^63 - 1.
    writeFileAtomically(
        folder / "preferences.json",
        R"({"n": null, "o": {"x": 1}, "mixed": ["a", 1], "big": 18446744073709551615})");
    {
        PreferencesStore store(folder.path());
        for (const char* key : {"n", "o", "mixed", "big"}) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(store.containsKey(key));
            EXPECT_EQ(store.getStringList(key), std::nullopt);
            EXPECT_EQ(store.getInt(key), std::nullopt);
            EXPECT_EQ(store.getString(key), std::nullopt);
        }
        // Gives the store something to save, which must not cost the entries its getters cannot
        // read.
        store.setInt("new", 5);
    }
    const nlohmann::json saved = fileJson(folder.path());
    EXPECT_EQ(saved["o"], nlohmann::json::parse(R"({"x": 1})"));
    EXPECT_EQ(saved["mixed"], nlohmann::json::parse(R"(["a", 1])"));
    EXPECT_TRUE(saved["n"].is_null());
    EXPECT_EQ(saved["new"], 5);
}

TEST(PreferencesStoreTest, AFolderInPlaceOfTheFileRunsOnDefaultsAndIsLeftAlone) {
    TempFolder folder;
    const fs::path in = folder / "preferences.json";
    fs::create_directory(in);
    { std::ofstream(in / "kept.txt") << "the user's own file"; }
    {
        PreferencesStore store(folder.path());
        const auto problem = preferencesFileProblem(store.filePath());
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find("is a folder"), std::string::npos);
        EXPECT_NE(problem->find("Move or rename that folder"), std::string::npos);
        EXPECT_EQ(problem->find("restarting"), std::string::npos);
        EXPECT_FALSE(store.getBool("flag_v1").has_value());
        store.setBool("flag_v1", true);  // kept for this run
        // Has to return without throwing, although a folder occupies the path of the file.
        store.flush();
        EXPECT_EQ(store.getBool("flag_v1"), true);
    }
    EXPECT_TRUE(fs::is_directory(in));
    EXPECT_EQ(readFileIfExists(in / "kept.txt"), "the user's own file");
    EXPECT_TRUE(corruptCopiesIn(folder.path()).empty());
    TempFolder healthy;
    EXPECT_FALSE(preferencesFileProblem(PreferencesStore(healthy.path()).filePath()).has_value());
}

TEST(PreferencesStoreTest, FailedSaveIsLoggedAndIgnored) {
    std::vector<DebugLogEntry> logged;
    // The sink holds a reference to logged, so it must be taken out again before logged goes away;
    // the old sink is kept for that.
    DebugLogSink previous =
        setDebugLogSink([&](const DebugLogEntry& entry) { logged.push_back(entry); });
    {
        // Store and folder get a block of their own, so that a save attempted by the destructor
        // still meets the capturing sink.
        TempFolder folder;
        PreferencesStore store(folder / "prefs");
        fs::remove_all(folder / "prefs");  // every save from now on fails
        store.setString("key", "value");
        store.flush();                               // returns although the save failed
        EXPECT_EQ(store.getString("key"), "value");  // memory still holds the write
    }
    // Put back before the first ASSERT, which leaves the function on failure and would strand a
    // sink with a dangling reference.
    setDebugLogSink(std::move(previous));
    if constexpr (debugLogEnabled()) {
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged[0].tag, "PREFS");
        EXPECT_FALSE(logged[0].error.empty());
    } else {
        EXPECT_TRUE(logged.empty());
    }
}

TEST(PreferencesStoreTest, ConcurrentWritersEndInTheSameFileAsMemory) {
    TempFolder folder;
    constexpr int kThreads = 8;
    constexpr int kWrites = 300;
    nlohmann::json inMemory;
    {
        PreferencesStore store(folder.path());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&store, t] {
                for (int i = 0; i < kWrites; ++i) {
                    store.setInt("own_" + std::to_string(t), i);
                    store.setString("shared", "thread " + std::to_string(t));
                    // t % 2 makes two list keys, each shared by four threads. Whichever thread
                    // writes last, its last item is 299, so the end value is known even though the
                    // order is not.
                    store.setStringList("list_" + std::to_string(t % 2), {std::to_string(i)});
                    if (i % 50 == 0) {
                        store.flush();
                    }
                    // Removes at multiples of 7 and sets otherwise. The last removal is at 294,
                    // and 295 to 299 set the key again, so it exists at the end.
                    if (i % 7 == 0) {
                        store.remove("gone_" + std::to_string(t));
                    } else {
                        store.setBool("gone_" + std::to_string(t), true);
                    }
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        store.flush();
        // Rebuilds the content through the getters. The conditions test the optional and not the
        // value, so a 0 or an empty string counts as found. Wrong-typed reads are absent, so one
        // branch fits each key, and value() throws if none does.
        for (const std::string& key : store.keys()) {
            if (auto i = store.getInt(key)) {
                inMemory[key] = *i;
            } else if (auto s = store.getString(key)) {
                inMemory[key] = *s;
            } else if (auto l = store.getStringList(key)) {
                inMemory[key] = *l;
            } else {
                inMemory[key] = store.getBool(key).value();
            }
        }
        EXPECT_EQ(fileJson(folder.path()), inMemory);
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(inMemory["own_" + std::to_string(t)], kWrites - 1);
    }
    PreferencesStore reopened(folder.path());
    EXPECT_EQ(reopened.keys().size(), inMemory.size());
    EXPECT_EQ(reopened.getStringList("list_0"),
              std::vector<std::string>{std::to_string(kWrites - 1)});
}

TEST(PreferencesStoreTest, SharedStoreFollowsTheSupportFolder) {
    TempFolder first;
    TempFolder second;
    std::shared_ptr<PreferencesStore> a;
    {
        ScopedAppDirectories scope({first.path(), std::nullopt, std::nullopt});
        a = openPreferencesStore();
        EXPECT_EQ(openPreferencesStore(), a);
        EXPECT_EQ(a->filePath(), first / "preferences.json");
        a->setString("where", "first");
    }
    ScopedAppDirectories scope({second.path(), std::nullopt, std::nullopt});
    const auto b = openPreferencesStore();
    EXPECT_NE(b, a);
    EXPECT_EQ(b->getString("where"), std::nullopt);
    // a is held past the end of its scope and stays tied to its own folder: the switch gave a new
    // store, and this flush still writes to first.
    a->flush();
    EXPECT_EQ(fileJson(first.path())["where"], "first");
}

}  // namespace
}  // namespace kestrova
