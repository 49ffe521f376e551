/*
 * Pins down what may remain of an error's text once it is stored or reported, and how errors are
 * recognised as the same. Redaction cuts or replaces private parts and limits the length. The
 * describe and report functions add the type name and decide whether a message is kept at all.
 * Fingerprints and frames are checked apart from that, with hand-made input, so no test here needs
 * a file or a real crash.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/error_log/error_log_redaction.h"
#include "core/text/utf.h"

namespace kestrova::error_log {
namespace {

// Both types derive from runtime_error in the same way, yet describeError drops the message of
// this one. Their names appear in the expected texts, so renaming a type changes the results.
struct SocketHiccup : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NotePlumbingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(Redaction, SummaryTable) {
    const std::string ell = "\u2026";
    struct Case {
        std::string in;
        std::string out;
    };
    // Two kinds of rule meet here. Recognised values are swapped for a mark and the rest stays, as
    // in "mail <email> failed". A label such as body: or password= drops everything from there on.
    // An unclosed quote also cuts the rest, so "can't read" leaves "can". Only the first line is
    // used, which leaves 'spans unclosed and yields just "quote".
    const std::vector<Case> cases = {
        {"Failed to open /var/data/notes.db", "Failed to open <path>"},
        {"mail ana@example.org failed", "mail <email> failed"},
        {"row 3F2504E0-4F89-11D3-9A0C-0305E82C3301 gone", "row <id> gone"},
        {"Invalid record: body: hello world", "Invalid record:"},
        {"can't read item 3", "can"},
        {"bad \"/home/ana/x y.md\" here", "bad \u2039\u2026\u203a here"},
        {"  two\t\tspaces  \nsecond line secret", "two spaces"},
        {"quote 'spans\nlines' end", "quote"},
        {"Title = My diary", ""},
        {std::string(300, 'a'), std::string(160, 'a') + ell},
        // Secrets, whatever form the caller gives them.
        {"login failed password=hunter2", "login failed"},
        {"login API key: sk_live_abc", "login"},
        {"got Bearer eyJhbGciOiJIUzI1NiJ9 back", "got Bearer <secret> back"},
        {"token 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b leaked", "token <secret> leaked"},
        {"C:/Users/ana/notes failed", "<path> failed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactErrorSummary(c.in), c.out) << c.in;
    }
}

TEST(Redaction, HugeInputsStayBoundedAndNeverThrow) {
    // Each input is about 50 KB of one repeated pattern: quotes that may never close, or long runs
    // of paths and addresses. An exception would fail the test.
    const std::vector<std::string> inputs = {
        std::string(50 * 1024, '"'),
        std::string(50 * 1024, '\''),
        std::string(50 * 1024, '@'),
        std::string(50 * 1024, 'x'),
        [] {
            std::string s;
            while (s.size() < 50 * 1024)
                s += "/a";
            return s;
        }(),
        [] {
            std::string s;
            while (s.size() < 50 * 1024)
                s += "a@b.c ";
            return s;
        }(),
        [] {
            std::string s = "x ";
            while (s.size() < 50 * 1024)
                s += "'a";
            return s;
        }(),
    };
    for (const auto& in : inputs) {
        const std::string out = redactErrorSummary(in);
        // The length is counted in UTF-16 units, where the ellipsis is one unit although it takes
        // three bytes in UTF-8.
        EXPECT_LE(text::utf16Length(out), 161U);  // 160 kept units and the ellipsis
    }
}

TEST(Redaction, DescribeAndReportText) {
    const auto socket = std::make_exception_ptr(SocketHiccup("peer 10.0.0.1 said no"));
    EXPECT_EQ(errorTypeName(socket), "SocketHiccup");
    EXPECT_EQ(describeError(socket), "SocketHiccup");  // data-bearing type: name only

    const auto plain = std::make_exception_ptr(NotePlumbingError("lost /home/ana/a/b"));
    EXPECT_EQ(describeError(plain), "NotePlumbingError: lost <path>");
    EXPECT_EQ(reportErrorText(plain), "NotePlumbingError");  // ordinary errors: type only

    // A message that repeats the type name, alone or as a prefix, must not give
    // "NotePlumbingError: NotePlumbingError".
    const auto echo = std::make_exception_ptr(NotePlumbingError("NotePlumbingError"));
    EXPECT_EQ(describeError(echo), "NotePlumbingError");
    const auto prefixed = std::make_exception_ptr(NotePlumbingError("NotePlumbingError: oops"));
    EXPECT_EQ(describeError(prefixed), "NotePlumbingError: oops");

    // Faults of the program itself keep their (redacted) message in reports.
    const auto range = std::make_exception_ptr(std::out_of_range("index 7 past 3"));
    EXPECT_EQ(reportErrorText(range), "out_of_range: index 7 past 3");
    // A thrown value need not be a std::exception. An int has no message, so its type name is all
    // there is.
    EXPECT_EQ(reportErrorText(std::make_exception_ptr(42)), "int");
}

TEST(Redaction, ClipTextKeepsSurrogatePairsWhole) {
    // The emoji fills units 199 and 200, and the text has 204. One of the 200 allowed units goes
    // to the ellipsis, which leaves 199 and would split the pair. The whole emoji is dropped,
    // giving 198 letters and the ellipsis.
    const std::string text = std::string(198, 'a') + "\U0001F600" + "tail";
    EXPECT_EQ(clipText(text, 200), std::string(198, 'a') + "\u2026");
    EXPECT_EQ(clipText("short", 200), "short");
}

TEST(Fingerprint, HashAndStability) {
    // The first seed is the standard 32-bit FNV-1a offset basis. The second shows that the seed
    // changes the hash of the same text.
    EXPECT_EQ(fnv1aHex("abc", 2166136261U), "1a47e90b");
    EXPECT_EQ(fnv1aHex("abc", 84696351U), "b9de7311");

    const std::vector<std::string> none;
    // Numbers in the message do not count, so index 7 and index 12 are one fault. The source does
    // count, as the next check shows.
    EXPECT_EQ(fingerprintOf("platform", "out_of_range: index 7", none),
              fingerprintOf("platform", "out_of_range: index 12", none));
    EXPECT_NE(fingerprintOf("platform", "x", none), fingerprintOf("gtk", "x", none));

    // Header items stay out, absolute addresses are dropped, only four frames count.
    const std::vector<std::string> raw = {"build_id=abc",      "abs 0x1 virt 0x10",
                                          "abs 0x2 virt 0x20", "abs 0x3 virt 0x30",
                                          "abs 0x4 virt 0x40", "abs 0x5 virt 0x50"};
    // The fifth frame differs, virt 0x50 against 0x99, yet the fingerprints match because the
    // first four agree.
    const std::vector<std::string> moved = {"abs 0x9 virt 0x10", "abs 0x8 virt 0x20",
                                            "abs 0x7 virt 0x30", "abs 0x6 virt 0x40",
                                            "abs 0x5 virt 0x99"};
    EXPECT_EQ(fingerprintOf("platform", "x", raw), fingerprintOf("platform", "x", moved));
    EXPECT_EQ(fingerprintOf("platform", "x", raw).size(), 16U);
}

TEST(Frames, OnlyOwnCodeWithPathInsideSources) {
    const StackTrace trace({
        StackFrame{"std::function<void ()>::operator()() const", "/usr/include/c++/12/x.h", 5},
        StackFrame{"kestrova::db::AppDatabase::open(std::string const&)",
                   "/build/place/src/db/app_database.cpp", 42},
        StackFrame{"kestrova::unknownLine()", "/build/place/src/x.cpp", 0},
    });
    EXPECT_EQ(extractFrames(trace),
              std::vector<std::string>{"db/app_database.cpp:42 kestrova::db::AppDatabase::open"});
    EXPECT_TRUE(extractFrames(StackTrace()).empty());
}

}  // namespace
}  // namespace kestrova::error_log
