// The reader's parser and the compact writer against nlohmann's own parse and dump: the same
// value (type for type, key order included) or the same refusal, for hand-picked edge cases and
// for generated documents and their mutations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_skim.h"
#include "core/json/json_writer.h"

namespace kestrova {
namespace {

using OJson = nlohmann::ordered_json;

// Equal values of equal types all the way down (nlohmann's == takes 1u and 1 as equal).
template <class J>
bool sameValue(const J& a, const J& b) {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    if (a.is_number_float()) {
        // Bit for bit: -0.0 and 0.0 differ in text.
        return a.dump() == b.dump();
    }
    return a == b;
}

template <class J>
void expectSameParse(const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 80)));
    const J expected = J::parse(text.begin(), text.end(), nullptr, false);
    const std::optional<J> actual = tryReadJson<J>(text);
    ASSERT_EQ(actual.has_value(), !expected.is_discarded());
    if (actual) {
        EXPECT_TRUE(sameValue(*actual, expected)) << actual->dump() << " vs " << expected.dump();
    }
}

void expectSameText(const OJson& value) {
    std::string expected;
    bool expectedThrows = false;
    try {
        expected = value.dump();
    } catch (const nlohmann::json::type_error&) {
        expectedThrows = true;
    }
    SCOPED_TRACE(expectedThrows ? std::string("(throws)") : expected.substr(0, 80));
    if (expectedThrows) {
        EXPECT_THROW(jsonText(value), nlohmann::json::type_error);
    } else {
        EXPECT_EQ(jsonText(value), expected);
        EXPECT_EQ(jsonText(nlohmann::json(value)), nlohmann::json(value).dump());
    }
}

TEST(JsonText, EdgeCasesParseAsTheLibraryParsesThem) {
    const std::vector<std::string> texts = {
        "",
        " ",
        "null",
        "true",
        "false",
        "nul",
        "truex",
        "[truex]",
        "0",
        "-0",
        "01",
        "-",
        "-a",
        "1.",
        ".5",
        "+1",
        "1e",
        "1e+",
        "1E-2",
        "2.5e10",
        "1e400",
        "-1e400",
        "1e-400",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "0.1",
        "3.14159265358979323846",
        R"("")",
        R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u0041\u00e9\u20AC")",
        R"("\u0000x")",
        R"("\ud83d\ude00")",
        R"("\ud83d")",
        R"("\ud83dx")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        R"("\u12")",
        R"("\x")",
        "\"tab\there\"",
        "\"nl\nhere\"",
        "\"caf\xC3\xA9\"",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\xE0\x80\xAF\"",
        "\"\xEF\xBF\xBF\"",
        "\"\x7F\"",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        " \xEF\xBB\xBF{}",
        "{}",
        "[]",
        "{ }",
        "[ ]",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1}x",
        "{\"a\":1} ",
        "{\"a\":1}\n\t\r",
        std::string("{\"a\":1}\0junk", 12),
        std::string("[1\0]", 4),
        std::string("\0", 1),
        R"({"k":1,"k":2,"j":3})",
        R"({"b":{"x":[1,{"y":null}]},"a":[]})",
        R"([1, 2.0, -3, "x", true, null, {}, []])",
        "[1 2]",
        "{\"a\":1 \"b\":2}",
        "[\"unterminated",
        "[1]]",
        "{\"a\":[}",
        "  [ 1 , [ 2 , [ 3 ] ] ]  ",
        "1 2",
        "/* c */ 1",
        "NaN",
        "Infinity",
        "[1e5, 1E5, 1e-5, 0e0, -0.0, 0.000001]",
    };
    for (const std::string& text : texts) {
        expectSameParse<OJson>(text);
        expectSameParse<nlohmann::json>(text);
    }
    // Plain bytes are scanned eight at a time: a special byte anywhere around those steps.
    for (const std::string special : {"\\n", "\"", "\x01", "\xC3\xA9", "\xFF", "\x7F", "\t"}) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string body(20, 'b');
            body.insert(at, special);
            expectSameParse<OJson>("[\"" + body + "\"]");
            expectSameText(OJson(body));
        }
    }
}

// Random documents: strings with escapes, control bytes, multi-byte and invalid sequences,
// numbers of every kind, nesting; each written, then cut and mutated byte by byte.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string document(int depth = 0) {
        switch (pick(depth > 4 ? 5 : 7)) {
            case 0:
                return "null";
            case 1:
                return pick(2) ? "true" : "false";
            case 2:
                return number();
            case 3:
            case 4:
                return stringText();
            case 5: {
                std::string text = "[";
                const int n = pick(5);
                for (int i = 0; i < n; ++i) {
                    text += (i ? "," : "") + space() + document(depth + 1) + space();
                }
                return text + "]";
            }
            default: {
                std::string text = "{";
                const int n = pick(5);
                for (int i = 0; i < n; ++i) {
                    text += (i ? "," : "") + stringText() + space() + ":" + document(depth + 1);
                }
                return text + "}";
            }
        }
    }

    std::string mutate(std::string text) {
        if (text.empty()) {
            return text;
        }
        const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
        switch (pick(4)) {
            case 0:
                return text.substr(0, at);
            case 1:
                text.erase(at, 1);
                return text;
            case 2:
                text[at] = static_cast<char>(pick(256));
                return text;
            default:
                text.insert(at, 1, "{}[]\",:\\0-e.u"[pick(14)]);
                return text;
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  private:
    std::string space() {
        static const char* kSpaces[] = {"", "", " ", "\n", "\t", "\r\n "};
        return kSpaces[pick(6)];
    }

    std::string number() {
        static const char* kNumbers[] = {"0",
                                         "-0",
                                         "7",
                                         "-12",
                                         "4294967296",
                                         "1.5",
                                         "-2.25",
                                         "1e3",
                                         "2E-4",
                                         "6.02e23",
                                         "1e309",
                                         "1e-320",
                                         "0.1",
                                         "99999999999999999999",
                                         "-9223372036854775808",
                                         "18446744073709551615"};
        return kNumbers[pick(16)];
    }

    std::string stringText() {
        static const char* kPieces[] = {"a",
                                        "plain text ",
                                        "\\\"",
                                        "\\\\",
                                        "\\/",
                                        "\\n",
                                        "\\u0001",
                                        "\\u00e9",
                                        "\\ud83d\\ude00",
                                        "\\ud800",
                                        "\xC3\xA9",
                                        "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80",
                                        "\xC3",
                                        "\xFF",
                                        "\x01",
                                        "\x7F",
                                        "\xED\xA0\x80",
                                        "\t",
                                        "QUJD+/=="};
        std::string text = "\"";
        const int n = pick(6);
        for (int i = 0; i < n; ++i) {
            text += kPieces[pick(20)];
        }
        return text + "\"";
    }

    std::mt19937 random_;
};

TEST(JsonText, GeneratedDocumentsAndMutationsParseAsTheLibraryParsesThem) {
    Generator generator(20240611);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = generator.document();
        expectSameParse<OJson>(text);
        std::string mutated = text;
        for (int m = 0; m < 3; ++m) {
            mutated = generator.mutate(mutated);
            expectSameParse<OJson>(mutated);
        }
    }
}

// Reading an object member by member answers true exactly when the tree read gives an object,
// and the members, stored in order, make that very object.
TEST(JsonText, MemberByMemberReadAgreesWithTheTreeRead) {
    Generator generator(99);
    std::vector<std::string> texts = {"{}",
                                      " {\"a\":1} ",
                                      "{\"a\":1,\"a\":{\"b\":[]}}",
                                      "[]",
                                      "{\"a\":1}x",
                                      "{\"a\":1,}",
                                      "",
                                      "\xEF\xBB\xBF{\"k\":null}",
                                      "{\"a\":1}\0junk",
                                      "1",
                                      "{\"a\"}"};
    std::string deep = "{\"a\":";
    for (int i = 0; i < kMaxJsonDepth; ++i) {
        deep += "[";
    }
    texts.push_back(deep);
    for (int i = 0; i < 1500; ++i) {
        std::string text = generator.document();
        if (generator.pick(2) == 0) {
            text = generator.mutate(text);
        }
        texts.push_back(text);
        texts.push_back("{\"k\":" + text + ",\"k\":1,\"z\":" + text + "}");
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text.substr(0, 80)));
        OJson rebuilt = OJson::object();
        const bool read = readJsonObjectMembers<OJson>(
            text, [&](std::string&& key, OJson&& value) { rebuilt[key] = std::move(value); });
        const std::optional<OJson> tree = tryReadJson<OJson>(text);
        ASSERT_EQ(read, tree && tree->is_object());
        if (read) {
            EXPECT_TRUE(sameValue(rebuilt, *tree));
        }
    }
}

// The readers of a checked value's text give what its tree holds: the kind, a string's
// characters, a boolean, and an object's members in order, the last of a repeated key being the
// tree's value (each read again the same way).
void expectSpanReadsAs(std::string_view span, const OJson& value) {
    using json_span::Kind;
    const Kind kind = json_span::kindOf(span);
    const Kind expected = value.is_object()    ? Kind::object
                          : value.is_array()   ? Kind::array
                          : value.is_string()  ? Kind::string
                          : value.is_boolean() ? Kind::boolean
                          : value.is_null()    ? Kind::null
                                               : Kind::number;
    ASSERT_EQ(kind, expected) << span;
    std::string scratch = "left over";
    if (kind == Kind::string) {
        EXPECT_EQ(json_span::stringOf(span, scratch), value.get_ref<const std::string&>());
    } else if (kind == Kind::boolean) {
        EXPECT_EQ(json_span::isTrue(span), value.get<bool>());
    } else if (kind == Kind::object) {
        std::vector<std::pair<std::string, std::string_view>> members;
        json_span::forEachMember(span, [&](std::string_view key, std::string_view member) {
            members.emplace_back(std::string(key), member);
        });
        OJson rebuilt = OJson::object();
        for (const auto& [key, member] : members) {
            const auto read = tryReadJson<OJson>(member);
            ASSERT_TRUE(read.has_value()) << member;
            rebuilt[key] = *read;
        }
        EXPECT_TRUE(sameValue(rebuilt, value)) << span;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const bool last =
                std::none_of(members.begin() + static_cast<std::ptrdiff_t>(i) + 1, members.end(),
                             [&](const auto& m) { return m.first == members[i].first; });
            if (last) {
                expectSpanReadsAs(members[i].second, value[members[i].first]);
            }
        }
    }
}

// Reading a list item by item (a bare array, or an object's member "ops") answers true exactly
// when the tree read does, says whether the tree's list is an array, and its items, after the
// restarts a repeated member asks for, make that very array. Skimmed (each item as its text) it
// answers the same, and each item's text reads as that item.
TEST(JsonText, ItemByItemReadAgreesWithTheTreeRead) {
    Generator generator(7);
    std::vector<std::string> texts = {"[]",
                                      " [1, {\"a\":[2]}, \"x\"] ",
                                      "{}",
                                      "{\"ops\":[]}",
                                      "{\"ops\":[1],\"ops\":5}",
                                      "{\"ops\":5,\"ops\":[2,3]}",
                                      "{\"ops\":[1],\"x\":{\"ops\":[9]},\"ops\":[2]}",
                                      "{\"\\u006fps\":[4]}",
                                      "{\"ops\":[1]}x",
                                      "[1,]",
                                      "",
                                      "\xEF\xBB\xBF[true]",
                                      std::string("[1]\0junk", 8),
                                      "{\"other\":[1]}",
                                      "7",
                                      "{\"ops\":[\"bad \xC3\x28\"]}"};
    std::string deep = "{\"ops\":[";
    for (int i = 0; i < kMaxJsonDepth; ++i) {
        deep += "[";
    }
    texts.push_back(deep);
    texts.push_back(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'));
    for (int i = 0; i < 1500; ++i) {
        std::string text = generator.document();
        if (generator.pick(2) == 0) {
            text = generator.mutate(text);
        }
        texts.push_back(text);
        texts.push_back("{\"ops\":" + text + ",\"z\":1}");
        texts.push_back("{\"ops\":[" + text + "],\"ops\":" + text + "}");
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text.substr(0, 80)));
        OJson rebuilt = OJson::array();
        bool isList = false;
        const bool read = readJsonListItems<OJson>(
            text, "ops", [&](OJson&& item) { rebuilt.push_back(std::move(item)); },
            [&] { rebuilt = OJson::array(); }, isList);
        std::vector<std::string_view> spans;
        bool skimmedList = true;
        const bool skimmed = skimJsonListItems(
            text, "ops", [&](std::string_view item) { spans.push_back(item); },
            [&] { spans.clear(); }, skimmedList);
        const std::optional<OJson> tree = tryReadJson<OJson>(text);
        ASSERT_EQ(read, tree.has_value());
        ASSERT_EQ(skimmed, read);
        if (!read) {
            continue;
        }
        const OJson* list = tree->is_array()                             ? &*tree
                            : tree->is_object() && tree->contains("ops") ? &(*tree)["ops"]
                                                                         : nullptr;
        ASSERT_EQ(isList, list != nullptr && list->is_array());
        ASSERT_EQ(skimmedList, isList);
        if (isList) {
            EXPECT_TRUE(sameValue(rebuilt, *list));
            ASSERT_EQ(spans.size(), list->size());
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const auto item = tryReadJson<OJson>(spans[i]);
                ASSERT_TRUE(item.has_value()) << spans[i];
                EXPECT_TRUE(sameValue(*item, (*list)[i])) << spans[i];
                expectSpanReadsAs(spans[i], (*list)[i]);
            }
        }
    }
}

TEST(JsonText, WriterWritesWhatDumpWrites) {
    const std::vector<OJson> values = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::int64_t{-9223372036854775807LL - 1},
        std::uint64_t{18446744073709551615ULL},
        1.5,
        -0.0,
        1e300,
        0.1,
        std::numeric_limits<double>::quiet_NaN(),
        "",
        "plain",
        "q\"b\\s/",
        "\b\f\n\r\t\x01\x1f\x7f",
        "caf\xC3\xA9 \xF0\x9F\x98\x80",
        "bad \xC3",
        "bad \xFF here",
        "\xED\xA0\x80",
        OJson::object(),
        OJson::array(),
        OJson::binary({1, 2, 3}),
        OJson{{"z", 1}, {"a", {1, "two", nullptr, {{"k", "v\n"}}}}, {"m", 2.5}},
        OJson{{"bad\xFF", 1}},
    };
    for (const OJson& value : values) {
        expectSameText(value);
    }
    // Values read back from generated text (mutations that still parse included).
    Generator generator(7);
    for (int i = 0; i < 2000; ++i) {
        std::string text = generator.document();
        if (generator.pick(2) == 0) {
            text = generator.mutate(text);
        }
        if (const auto value = tryReadJson<OJson>(text)) {
            expectSameText(*value);
        }
    }
}

// Strings are scanned eight and 32 bytes at a time: a byte that needs care (escape, quote, control,
// start of a multi-byte sequence, a broken sequence) at every place of a long plain string, on both
// sides of each block edge, reads and writes as the library does.
TEST(JsonText, EverySpecialByteAtEveryPlaceOfALongString) {
    // As JSON text (escapes, raw UTF-8, a raw control byte, broken sequences, a raw quote) and
    // as the bytes of a value to write.
    const std::string inText[] = {"\\\"",     "\\\\",
                                  "\\n",      "\\u0001",
                                  "\\u00e9",  "\\ud83d\\ude00",
                                  "\xC3\xA9", "\xF0\x9F\x98\x80",
                                  "\x7F",     "\x01",
                                  "\xC3",     "\xFF",
                                  "\"",       "/"};
    const std::string inValue[] = {"\"",   "\\",   "\n",   "\x01", "\xC3\xA9", "\xF0\x9F\x98\x80",
                                   "\x7F", "\xC3", "\xFF", "/"};
    for (const std::size_t length : {std::size_t{7}, std::size_t{8}, std::size_t{9},
                                     std::size_t{31}, std::size_t{33}, std::size_t{70}}) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& special : inText) {
                std::string raw(length, 'a');
                raw.insert(at, special);
                expectSameParse<OJson>("{\"k\":\"" + raw + "\"}");
            }
            for (const std::string& special : inValue) {
                std::string raw(length, 'a');
                raw.insert(at, special);
                expectSameText(OJson{{raw, raw}});
            }
        }
    }
}

// Objects are stored in room sized by the last object at the same depth, moved by hand when that
// is too little or far too much: objects of changing sizes one after another, repeated keys (a
// filter of key hashes decides when to look; the last value replaces the earlier one whatever
// either is), and objects inside objects at several depths.
TEST(JsonText, ObjectsWithManyAndRepeatedMembersKeepTheLibrarysOrder) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        const int members = 1 + static_cast<int>(random() % 120);
        std::string text = "{";
        for (int i = 0; i < members; ++i) {
            if (i > 0) {
                text += ',';
            }
            // Few distinct keys of similar shape, so repeats and hash neighbours are common.
            const auto key = random() % (round % 2 == 0 ? 8 : 200);
            text += "\"k" + std::to_string(key) + "\":";
            switch (random() % 6) {
                case 0:
                    text += "{\"in\":" + std::to_string(i) + ",\"in\":[{\"x\":1}]}";
                    break;
                case 1:
                    text += "null";
                    break;
                case 2:
                    text += i % 2 == 0 ? "false" : "true";
                    break;
                case 3:
                    text += "\"text " + std::to_string(i) + "\"";
                    break;
                default:
                    text += std::to_string(i);
            }
        }
        text += "}";
        expectSameParse<OJson>(text);
        expectSameParse<nlohmann::json>(text);
    }
    // A huge object and then small ones: the room of the huge one is not what they keep.
    std::string huge = "{";
    for (int i = 0; i < 5000; ++i) {
        huge += (i > 0 ? ",\"" : "\"") + std::to_string(i % 4000) + "\":" + std::to_string(i);
    }
    huge += "}";
    expectSameParse<OJson>(huge);
    expectSameParse<OJson>("{\"a\":{\"b\":{\"c\":1,\"b\":2},\"a\":3},\"a\":4}");
    expectSameParse<OJson>("{\"a\":1,\"a\":{\"a\":2}");
    for (const char* repeated : {R"({"a":1,"a":null})", R"({"a":"x","a":null,"b":[null]})",
                                 R"({"a":{"b":1},"a":null})", R"({"a":[1],"a":false})"}) {
        expectSameParse<OJson>(repeated);
        expectSameParse<nlohmann::json>(repeated);
    }
}

TEST(JsonText, StringsWithInvalidUtf8AreRefusedLikeDump) {
    std::string out = "[";
    EXPECT_THROW(appendJsonString(out, "ok \xC3"), nlohmann::json::type_error);
    appendJsonString(out, "ok \xC3\xA9");
    EXPECT_EQ(out, "[\"ok \xC3\xA9\"");
}

}  // namespace
}  // namespace kestrova
