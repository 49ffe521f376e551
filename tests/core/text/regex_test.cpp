/*
 * Describes the behaviour callers can rely on from the Regex class, with UTF-8 subjects
 * throughout. The tests go from compile errors through searching, offsets, named groups, replacing
 * and splitting to the differences between the default and the EcmaScript syntax. The last ones
 * cover ill-formed bytes, runaway backtracking, very long matches and one pattern shared by
 * several threads.
 */
#include "core/text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrova::text {
namespace {

// Copies the whole-match text of each result into strings of its own, so that a list of matches
// can be compared with literals; offsets and groups are dropped.
std::vector<std::string> texts(const std::vector<RegexMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) {
        out.emplace_back(m.group());
    }
    return out;
}

TEST(Regex, CompileErrorsCarryPcreMessageAndOffset) {
    try {
        Regex("ab(c");
        FAIL() << "expected RegexError";
    } catch (const RegexError& e) {
        // The missing parenthesis is noticed only at the end of the pattern, so the offset equals
        // its length, 4.
        EXPECT_EQ(e.offset(), 4u);
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos)
            << e.what();
        // Compile errors carry positive codes, while the match errors tested further down carry
        // negative ones.
        EXPECT_GT(e.code(), 0);
    }
    EXPECT_THROW(Regex("a{2,1}"), RegexError);
    EXPECT_THROW(Regex("\xFF"), RegexError);  // the pattern itself must be UTF-8
    // Offsets refer to the pattern as written, also when \s was rewritten internally.
    try {
        // The pattern as written has 2 + 2 + 2 = 6 characters. An offset into a rewritten pattern
        // with a longer form of \s would come out larger.
        Regex(R"(\s\s(x)", {.syntax = RegexSyntax::EcmaScript});
        FAIL() << "expected RegexError";
    } catch (const RegexError& e) {
        EXPECT_EQ(e.offset(), 6u);
    }
}

TEST(Regex, SearchFindAllAndFullMatch) {
    const Regex digits(R"(\d+)");
    const auto m = digits.search("ab 123 cd 45");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(), "123");
    EXPECT_EQ(m->start(), 3u);
    EXPECT_EQ(m->end(), 6u);
    // Offset 6 is the end of the first match, so the search resumes there and finds the next
    // number.
    EXPECT_EQ(digits.search("ab 123 cd 45", 6)->group(), "45");
    // The subject has 6 bytes; a start of 7 gives no match and no exception.
    EXPECT_FALSE(digits.search("ab 123", 7));  // past the end
    EXPECT_EQ(texts(digits.findAll("1 22 333")), (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_TRUE(digits.matches("123"));
    EXPECT_FALSE(digits.matches("123a"));
    EXPECT_FALSE(digits.matches("a123"));
    EXPECT_TRUE(digits.contains("a123"));
    EXPECT_FALSE(digits.contains(""));
    // Empty matches advance one character, as JavaScript's global matching does.
    EXPECT_EQ(texts(Regex("x*").findAll("axb")), (std::vector<std::string>{"", "x", "", ""}));
    // The empty pattern matches before the emoji, before the accented letter and at the end, at
    // bytes 0, 4 and 6. Stepping by bytes instead would give seven matches.
    EXPECT_EQ(Regex("").findAll("\xF0\x9F\x98\x80\xC3\xA9").size(), 3u);
}

TEST(Regex, LookBehindSeesTextBeforeTheStartOffset) {
    const Regex afterAt(R"((?<=@)\w+)");
    EXPECT_EQ(afterAt.search("mail me@host now")->group(), "host");
    const Regex b("(?<=a)b");
    // The search starts at "b", yet the look-behind must still see the "a" before it. Handing only
    // the rest of the text to the matcher would break this, and would make the negative
    // look-behind below succeed.
    const auto m = b.search("ab", 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 1u);
    EXPECT_FALSE(Regex("(?<!a)b").search("ab", 1));
    // A start inside a character moves on to the next one.
    EXPECT_EQ(Regex(".").search("\xC3\xA9x", 1)->group(), "x");
}

TEST(Regex, Utf16OffsetsCountEmojiAsTwoUnits) {
    const std::string text = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 cat \xC3\xA9t\xC3\xA9";
    const Regex word(R"((c)(a)(t)|(zzz))");
    const auto m = word.search(text);
    ASSERT_TRUE(m);
    // Two emoji of 4 bytes and a space put "cat" at byte 9. In UTF-16 units the same prefix is 2 +
    // 2 + 1 = 5.
    EXPECT_EQ(m->start(), 9u);
    EXPECT_EQ(m->start16(), 5u);
    EXPECT_EQ(m->end16(), 8u);
    EXPECT_EQ(m->start16(2), 6u);
    EXPECT_EQ(m->end16(3), 8u);
    // Group 4 belongs to the alternative that was not taken. Its offset is npos and its text is
    // empty, so only matched() or the offset tells it from a group that matched nothing.
    EXPECT_FALSE(m->matched(4));
    EXPECT_EQ(m->start16(4), RegexMatch::npos);
    EXPECT_EQ(m->group(4), "");

    const auto all = Regex(R"(\p{L}+)").findAll(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].group(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(all[1].start16(), 9u);
    EXPECT_EQ(all[1].end16(), 12u);
}

TEST(Regex, NamedGroups) {
    const Regex date(R"((?<year>\d{4})-(?<month>\d\d)(?:-(?<day>\d\d))?)");
    // Named groups share the numbering of plain ones, from left to right; the (?:...) around the
    // day is not counted.
    EXPECT_EQ(date.groupCount(), 3u);
    EXPECT_EQ(date.groupIndex("month"), 2u);
    EXPECT_FALSE(date.groupIndex("hour"));
    const auto m = date.search("on 2024-03 sharp");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->named("year"), "2024");
    EXPECT_EQ(m->named("month"), "03");
    // An optional group left out and an unknown name give the same empty result, so a caller who
    // must tell them apart needs groupIndex.
    EXPECT_FALSE(m->named("day"));   // did not take part
    EXPECT_FALSE(m->named("hour"));  // no such group
}

TEST(Regex, ReplacementTemplatesFollowJavaScript) {
    const Regex pair(R"((\d)(\d)?)");
    // For the first match, "1", the unset $2 is empty and $& is the whole match. $10 reads as $1
    // followed by "0", since there are only two groups, and gives "10". $0 and $3 name no group
    // and stay as written.
    EXPECT_EQ(pair.replaceAll("a1b22", "[$2|$1|$&|$$|$0|$10|$3]"),
              "a[|1|1|$|$0|10|$3]b[2|2|22|$|$0|20|$3]");
    EXPECT_EQ(pair.replaceFirst("a1b22", "<$1>"), "a<1>b22");
    EXPECT_EQ(Regex("b").replaceFirst("abc", "[$`|$']"), "a[a|c]c");
    // Once a pattern has named groups, an unknown name such as $<zz> becomes empty, while "$<m"
    // without its closing bracket stays literal.
    EXPECT_EQ(Regex(R"((?<y>\d+)-(?<m>\d+))").replaceAll("2024-03", "$<m>/$<y>/$<zz>|$<m"),
              "03/2024/|$<m");
    EXPECT_EQ(Regex("x").replaceAll("x", "$<m>"), "$<m>");  // no named groups: literal
    EXPECT_EQ(Regex("z").replaceAll("abc", "$&$&"), "abc");
    EXPECT_EQ(Regex(R"(\s+)").replaceAll(" a  b ", " "), " a b ");
    EXPECT_EQ(Regex(R"(\w+)").replaceAllWith(
                  "one two", [](const RegexMatch& m) { return std::to_string(m.group().size()); }),
              "3 3");
}

TEST(Regex, SplitSkipsEmptyMatchesAtTheEdges) {
    struct Case {
        const char* pattern;
        const char* subject;
        std::vector<std::string> pieces;
    };
    // A real separator at the edge leaves an empty piece, so ",a," gives three. Empty matches at
    // the start or end do not split. An empty subject gives no pieces if the pattern matches it,
    // as "x*" does, and one empty piece if it does not.
    const Case cases[] = {
        {R"(,\s*)", "a, b,c", {"a", "b", "c"}},
        {",", ",a,", {"", "a", ""}},
        {"", "abc", {"a", "b", "c"}},
        {"x*", "axb", {"a", "b"}},
        {",", "", {""}},
        {"x*", "", {}},
        {"(,)", "a,b", {"a", "b"}},  // captures are not included
        {"", "\xC3\xA9\xF0\x9F\x98\x80", {"\xC3\xA9", "\xF0\x9F\x98\x80"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).split(c.subject), c.pieces) << c.pattern << " on " << c.subject;
    }
}

TEST(Regex, FlagsAndUnicodeClasses) {
    EXPECT_TRUE(
        Regex("\xC3\xA9t\xC3\xA9", {.caseInsensitive = true}).contains("\xC3\x89T\xC3\x89"));
    EXPECT_FALSE(Regex("^b").contains("a\nb"));
    EXPECT_TRUE(Regex("^b$", {.multiline = true}).contains("a\nb\nc"));
    EXPECT_FALSE(Regex("a.b").contains("a\nb"));
    EXPECT_TRUE(Regex("a.b", {.dotAll = true}).contains("a\nb"));
    // The default syntax knows Unicode: \d takes other digits, \w other letters.
    EXPECT_TRUE(Regex(R"(^\d$)").contains("\xD9\xA1"));  // ARABIC-INDIC DIGIT ONE
    EXPECT_TRUE(Regex(R"(^\w+$)").contains("\xC3\xA9t\xC3\xA9"));
}

TEST(Regex, EcmaScriptSyntax) {
    const RegexOptions es{.syntax = RegexSyntax::EcmaScript};
    // U+00A0 and U+FEFF count as white space in JavaScript; U+200B does not. U+2028 below is both
    // white space and a line terminator.
    const std::string nbsp = "\xC2\xA0", bom = "\xEF\xBB\xBF", zwsp = "\xE2\x80\x8B";
    const std::string ls = "\xE2\x80\xA8";
    const Regex space(R"(\s+)", es);
    EXPECT_EQ(space.replaceAll("a" + nbsp + "b" + bom + "c\t\nd", " "), "a b c d");
    // Neither U+200B nor U+0085 is matched by \s here, so the text must come back unchanged.
    EXPECT_EQ(space.replaceAll("a" + zwsp +
                                   "b\xC2\x85"
                                   "c",
                               " "),
              "a" + zwsp +
                  "b\xC2\x85"
                  "c");
    EXPECT_EQ(Regex(R"(\S+)", es).findAll("x" + nbsp + "y").size(), 2u);
    // \s must also work inside a negated class, next to escaped brackets and backslashes. The
    // match stops at the no-break space, and "(" is not excluded by the class.
    EXPECT_EQ(Regex(R"([^\s)\]"\\]+)", es).search("(ab" + nbsp + "c)")->group(), "(ab");
    EXPECT_FALSE(Regex(R"(^\d$)", es).contains("\xD9\xA1"));
    EXPECT_FALSE(Regex(R"(^\w+$)", es).contains("\xC3\xA9t\xC3\xA9"));
    // In JavaScript [^] is any character, line breaks included, and [] matches nothing. PCRE by
    // default takes a bracket in first place as a literal member of the class.
    EXPECT_TRUE(Regex("[^]", es).contains("\n"));
    EXPECT_FALSE(Regex("[]", es).contains("a"));
    // PCRE's own default lets $ match before a final line feed as well; JavaScript without the
    // multiline flag accepts only the very end.
    EXPECT_FALSE(Regex("a$", es).contains("a\n"));
    EXPECT_TRUE(Regex("a$", {.multiline = true, .syntax = RegexSyntax::EcmaScript})
                    .contains("a" + ls + "b"));
    EXPECT_FALSE(Regex("a.b", es).contains("a\rb"));
    EXPECT_FALSE(Regex("a.b", es).contains("a" + ls + "b"));
    EXPECT_TRUE(Regex(R"(caf\u00e9 \u{1F600})", es).contains("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    // The optional group takes no part, and a back-reference to it then matches the empty string.
    // Under PCRE's default rules it would fail.
    EXPECT_TRUE(Regex(R"(^(a)?b\1$)", es).contains("b"));
    // The line patterns of the markdown reader.
    const Regex task(R"(^(\s*)[-*+]\s+\[([ xX])\]\s*(.*)$)", es);
    const auto m = task.search("  - [x] buy milk");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "  ");
    EXPECT_EQ(m->group(2), "x");
    EXPECT_EQ(m->group(3), "buy milk");
    // The back-reference demands the same marker each time, at least three in all, so a mix such
    // as "- * -" is no rule line.
    EXPECT_TRUE(Regex(R"(^\s*([-*_])(\s*\1){2,}\s*$)", es).contains("- - -"));
}

// The bad byte sits at index 3, right after "f". Neither the dot nor a negated class may consume
// it, but matching goes on behind it.
TEST(Regex, IllFormedSubjectBytesNeverMatch) {
    const std::string text = "caf\xFF cat";
    EXPECT_EQ(Regex("cat").search(text)->start(), 5u);
    EXPECT_FALSE(Regex("f.").contains(text));
    EXPECT_FALSE(Regex("f[^x]").contains(text));
    EXPECT_EQ(Regex("cat").search(text)->start16(), 5u);  // the bad byte is one U+FFFD
}

TEST(Regex, CatastrophicBacktrackingFailsInsteadOfHanging) {
    // The nested quantifiers can divide 40 letters in 2^39 ways, and the "!" makes each of them
    // fail. Giving up must raise an error, because a plain "no match" would claim a result that
    // was never reached.
    const Regex evil("(a+)+$");
    const std::string subject = std::string(40, 'a') + "!";
    EXPECT_THROW(evil.search(subject), RegexMatchError);
    try {
        evil.findAll(subject);
        FAIL() << "expected RegexMatchError";
    } catch (const RegexMatchError& e) {
        EXPECT_LT(e.code(), 0);
    }
}

TEST(Regex, LongQuotedTextDoesNotExhaustTheStack) {
    // Each character of the quoted run is one backtracking point of the group.
    std::string body;
    while (body.size() < 200 * 1024) {
        // Each round adds 13 characters. The cut at 13 * 4000 below therefore falls between rounds
        // and never separates a backslash from its quote.
        body += "word \\\" more ";
    }
    const std::string subject = "say \"" + body + "\" done";
    for (const auto syntax : {RegexSyntax::Pcre, RegexSyntax::EcmaScript}) {
        // The pattern itself contains a parenthesis followed by a quote, which would end a plain
        // raw string, hence the "re" delimiter.
        const Regex quoted(R"re("((?:[^"\\]|\\.)*)")re", {.syntax = syntax});
        const auto m = quoted.search(subject);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->group(1).size(), body.size());
        EXPECT_EQ(quoted.replaceAll(subject, "Q"), "say Q done");
        // An anchored whole-text match runs in the interpreter, on heap frames.
        EXPECT_TRUE(quoted.matches("\"" + body.substr(0, 13 * 4000) + "\""));
    }
    // Here the group takes all 102400 letters and has to give them back one by one. The answer
    // must be a plain false, not an exception.
    EXPECT_FALSE(Regex("^(?:a|b)*c").contains(std::string(100 * 1024, 'a')));
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
    const Regex word(R"(\p{L}+)");
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "wort\xC3\xA9 ";
    }
    // Sized before the threads start and never resized, so each thread writes to an element of its
    // own without a lock.
    std::vector<std::size_t> counts(4);
    {
        // The inner block ends the life of the jthreads, which joins them, so the counts are
        // complete before they are read.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < counts.size(); ++t) {
            // The index is captured by value because the loop goes on changing t while the thread
            // runs; the pattern and the text are shared by reference.
            threads.emplace_back([&, t] { counts[t] = word.findAll(text).size(); });
        }
    }
    for (const auto n : counts) {
        EXPECT_EQ(n, 2000u);
    }
}

}  // namespace
}  // namespace kestrova::text
