// Code blocks: the language table and aliases, class colours, the span cache, the detection
// policy over a scripted tokeniser, and real spans from GtkSourceView's grammars.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <fstream>
#include <map>
#include <sstream>

#include "features/thought_editor/code/logic/code_highlighter.h"
#include "features/thought_editor/code/logic/code_languages.h"
#include "features/thought_editor/code/ui/gtk_source_tokenizer.h"
#include "support/gtk_pump.h"

namespace kestrova::thought_editor::code {
namespace {

// Checks the path from a language name to coloured text: names are normalised to table ids, a
// tokeniser's spans are cleaned, cached and mapped to colours, and text with no stored language is
// scored to detect one. Caching and detection run over small scripted tokenisers and need no
// display, while the fixture's tests use real grammars and are skipped when GTK can't start. A
// highlighter takes ownership of its tokeniser, so tests that inspect one keep a raw pointer,
// valid as long as the highlighter lives. Span offsets count UTF-16 units, with the end excluded.
TEST(CodeLanguages, NormalisingNamesGivenAsText) {
    // Surrounding spaces and letter case are ignored. "plain" is a real result, distinct from
    // nullopt, which covers both blank and unknown names: "txt" gives plain, "cobol" gives
    // nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  JS ", "javascript"}, {"C++", "cpp"},
        {"txt", "plain"},        {"cobol", std::nullopt},
        {"", std::nullopt},      {"   ", std::nullopt},
        {"Python3", "python"},   {"plain", "plain"},
        {"rust", "rust"},        {"c#", "cs"},
        {"SVG", "xml"},          {"console", "bash"},
        {"none", "plain"},       {"golang", "go"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(normalizeCodeLanguage(name), expected) << "'" << name << "'";
    // The size and both ends pin the table's order as well as its content, because detection
    // depends on that order when scores are equal.
    EXPECT_EQ(codeLanguageOptions().size(), 20u);
    EXPECT_EQ(codeLanguageOptions().front().id, "dart");
    EXPECT_EQ(codeLanguageOptions().back().label, "Markdown");
}

TEST(CodeLanguages, ChipLabelsAndMenuValues) {
    using O = std::optional<std::string>;
    // A stored language hides the detected one, so Python is not mentioned here even though it was
    // detected.
    EXPECT_EQ(codeLanguageChipLabel(O("plain"), O("python")), "Plain text");
    EXPECT_EQ(codeLanguageChipLabel(O("cpp"), std::nullopt), "C/C++");
    // An unknown stored id is shown as it stands, so the user still sees what the block holds. An
    // unknown detected id is dropped instead, as the "cobol" case shows.
    EXPECT_EQ(codeLanguageChipLabel(O("haskell"), std::nullopt), "haskell");
    EXPECT_EQ(codeLanguageChipLabel(std::nullopt, std::nullopt), "Auto");
    EXPECT_EQ(codeLanguageChipLabel(std::nullopt, O("python")), "Auto · Python");
    EXPECT_EQ(codeLanguageChipLabel(std::nullopt, O("cobol")), "Auto");
    // The menu carries "no language" as a marker string, which has to turn back into nullopt on
    // the way in. Otherwise choosing Auto would store the marker as a language.
    EXPECT_EQ(codeLanguageMenuValue(std::nullopt), "__auto__");
    EXPECT_EQ(codeLanguageMenuValue(O("go")), "go");
    EXPECT_EQ(storedLanguageForMenuValue("__auto__"), std::nullopt);
    EXPECT_EQ(storedLanguageForMenuValue("plain"), O("plain"));
}

TEST(CodeSyntaxStyle, TablesPrefixesAndItalics) {
    using design::Brightness;
    EXPECT_EQ(codeSyntaxStyle("keyword", Brightness::dark), (CodeSyntaxStyle{0xFFC678DD, false}));
    EXPECT_EQ(codeSyntaxStyle("keyword", Brightness::light), (CodeSyntaxStyle{0xFFCF222E, false}));
    // The part after the hyphen does not decide the colour: meta-keyword differs from keyword's
    // 0xFFC678DD, and foo-keyword below gets no style instead of falling back to keyword.
    EXPECT_EQ(codeSyntaxStyle("meta-keyword", Brightness::dark)->color, 0xFF56B6C2u);
    EXPECT_EQ(codeSyntaxStyle("selector-class", Brightness::light)->color, 0xFF116329u);
    EXPECT_FALSE(codeSyntaxStyle("operator", Brightness::dark));
    EXPECT_FALSE(codeSyntaxStyle("foo-keyword", Brightness::dark));
    for (auto b : {Brightness::dark, Brightness::light}) {
        EXPECT_TRUE(codeSyntaxStyle("comment", b)->italic);
        EXPECT_TRUE(codeSyntaxStyle("quote", b)->italic);
        EXPECT_FALSE(codeSyntaxStyle("string", b)->italic);
    }
}

TEST(CodeSyntax, RunsColourListedClassesInsideTheText) {
    // The text is 12 units long. The operator span has no colour and gives no run. The string span
    // overlaps the comment and ends past the text, and it is left out whole, not cut down to 10 to
    // 12.
    const std::vector<HighlightSpan> spans{
        {0, 3, "keyword"}, {4, 6, "operator"}, {7, 12, "comment"}, {10, 20, "string"}};
    EXPECT_EQ(
        codeSyntaxRuns(spans, 12, design::Brightness::light),
        (std::vector<CodeSyntaxRun>{{0, 3, {0xFFCF222E, false}}, {7, 12, {0xFF6E7781, true}}}));
}

TEST(CodeSyntax, SanitizingSpansForTheText) {
    // With a text of 10 units, the result is sorted by start, the type span loses its overlap and
    // becomes 3 to 5, and the string is cut to 8 to 10. The empty span, the one starting past the
    // end and the one without a class disappear.
    std::vector<HighlightSpan> spans{
        {8, 20, "string"}, {0, 3, "keyword"}, {2, 5, "type"},
        {4, 4, "x"},       {30, 31, "late"},  {5, 6, ""},
    };
    EXPECT_EQ(sanitizeSpans(spans, 10),
              (std::vector<HighlightSpan>{{0, 3, "keyword"}, {3, 5, "type"}, {8, 10, "string"}}));
}

TEST(CodeSpanCache, LeastRecentEntryGoesPastCapacity) {
    CodeSpanCache cache(64);
    std::vector<std::string> keys;
    // Fills the cache exactly to its capacity, so the next new key must push one entry out.
    for (int i = 0; i < 64; ++i) {
        keys.push_back(CodeSpanCache::keyFor("go", "text " + std::to_string(i)));
        cache.store(keys.back(), {{0, 1, "keyword"}});
    }
    ASSERT_TRUE(cache.find(keys[0]));  // now the most recent
    // Key 1 is the oldest now, since the lookup renewed key 0. If lookups did not count as use,
    // key 0 would be evicted here instead.
    cache.store(CodeSpanCache::keyFor("go", "the 65th"), {});
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_TRUE(cache.contains(keys[0]));
    EXPECT_FALSE(cache.contains(keys[1]));
    // The key depends on language and text together, or the same text in two languages would share
    // one set of spans.
    EXPECT_NE(CodeSpanCache::keyFor("go", "ab"), CodeSpanCache::keyFor("rust", "ab"));
    EXPECT_NE(CodeSpanCache::keyFor("go", "ab"), CodeSpanCache::keyFor("go", "abc"));
}

// Answers from a script and counts its calls.
class ScriptedTokenizer : public CodeTokenizer {
  public:
    std::map<std::string, int> keywordsPerLanguage;
    int calls = 0;
    // Makes tokenize return nullopt, which is a failure and differs from a successful empty list.
    bool fail = false;
    std::optional<std::vector<HighlightSpan>> tokenize(std::string_view,
                                                       std::string_view language) override {
        // Counted before the failure check, so failed attempts show up in the total too.
        ++calls;
        if (fail)
            return std::nullopt;
        std::vector<HighlightSpan> spans;
        // A language missing from the map reads as 0 and gives an empty but successful result.
        const int n = keywordsPerLanguage[std::string(language)];
        spans.reserve(static_cast<std::size_t>(n));
        // Spans are one unit wide and side by side: a count of 2 gives 0 to 1 and 1 to 2. The text
        // is not looked at, so nothing limits the count to its length.
        for (int i = 0; i < n; ++i)
            spans.push_back(
                {static_cast<std::size_t>(i), static_cast<std::size_t>(i + 1), "keyword"});
        return spans;
    }
};

TEST(CodeSyntaxHighlighter, CachesPerLanguageAndTextAndSkipsPlain) {
    auto tokenizer = std::make_unique<ScriptedTokenizer>();
    // Taken before the move below, after which the local unique_ptr is empty.
    auto* script = tokenizer.get();
    script->keywordsPerLanguage["go"] = 2;
    CodeSyntaxHighlighter h(std::move(tokenizer));
    EXPECT_EQ(h.highlight("func main() {}", "go").size(), 2u);
    EXPECT_EQ(h.highlight("func main() {}", "go").size(), 2u);
    EXPECT_EQ(script->calls, 1);
    // Plain, empty text and an unknown language are answered without the tokeniser, as the
    // unchanged call count confirms.
    EXPECT_TRUE(h.highlight("func main() {}", "plain").empty());
    EXPECT_TRUE(h.highlight("", "go").empty());
    EXPECT_TRUE(h.highlight("x", "cobol").empty());
    EXPECT_EQ(script->calls, 1);
    // The failing text has to be new: the earlier one would come from the cache and not reach the
    // tokeniser.
    script->fail = true;
    EXPECT_TRUE(h.highlight("broken", "go").empty());
    EXPECT_TRUE(h.highlight("broken", "go").empty());  // the failure is cached too
    EXPECT_EQ(script->calls, 2);
}

TEST(CodeSyntaxHighlighter, DetectionThresholds) {
    auto tokenizer = std::make_unique<ScriptedTokenizer>();
    auto* script = tokenizer.get();
    CodeSyntaxHighlighter h(std::move(tokenizer));
    // The two parentheses alone are about 7 % of the 29 characters, enough to pass the punctuation
    // check, so the scripted counts decide the outcome.
    const std::string longText = "abcdefghijklmnopqrstuvwxyz();";  // span i covers letter i

    script->keywordsPerLanguage = {{"python", 4}};
    EXPECT_EQ(h.detectLanguage(longText), std::nullopt);  // relevance 4 is too weak
    // Assigning the whole map drops the earlier counts, so languages not listed score zero.
    script->keywordsPerLanguage = {{"python", 5}, {"ruby", 3}};
    EXPECT_EQ(h.detectLanguage(longText), "python");
    script->keywordsPerLanguage = {{"typescript", 6}, {"javascript", 6}};
    EXPECT_EQ(h.detectLanguage(longText), "javascript");  // a tie goes to the earlier entry

    // A count of 50 would win easily, so a rejection can come only from the checks made before
    // scanning. The first text has 22 characters, but its trimmed length is what counts.
    script->keywordsPerLanguage = {{"python", 50}};
    script->calls = 0;
    EXPECT_EQ(h.detectLanguage("   abcdefghi()   \n\n   "), std::nullopt);  // 11 when trimmed
    EXPECT_EQ(script->calls, 0);
    EXPECT_EQ(h.detectLanguage("abcdefghij()"), "python");  // exactly 12
    // Prose (under 3 % of code punctuation) is not scanned at all.
    script->calls = 0;
    // The sentence holds words such as "if", "return" and "for" that grammars treat as keywords.
    // Its two parentheses are under 2 % of 118 characters; with the comma and full stops counted
    // as well, 5 of 118 would exceed 3 %.
    EXPECT_EQ(h.detectLanguage("If you want to return the book (the red one), go to the desk and "
                               "ask for a new one. Then select the date and order it."),
              std::nullopt);
    EXPECT_EQ(script->calls, 0);
}

TEST(CodeSyntaxHighlighter, DetectionReadsOnlyThePrefix) {
    class PrefixTokenizer : public CodeTokenizer {
      public:
        std::size_t longest = 0;
        std::optional<std::vector<HighlightSpan>> tokenize(std::string_view code,
                                                           std::string_view) override {
            // Measures bytes and keeps the maximum, since detection may call the tokeniser once
            // per candidate language.
            longest = std::max(longest, code.size());
            return std::vector<HighlightSpan>{};
        }
    };
    auto tokenizer = std::make_unique<PrefixTokenizer>();
    auto* probe = tokenizer.get();
    CodeSyntaxHighlighter h(std::move(tokenizer));
    std::string ascii;
    for (int i = 0; i < 2500; ++i)
        ascii += "a=";
    h.detectLanguage(ascii);
    EXPECT_EQ(probe->longest, kDetectionPrefixLength);
    probe->longest = 0;
    std::string wide;
    for (int i = 0; i < 1000; ++i)
        wide += "\xC3\xA9=";  // é: one UTF-16 unit, two bytes
    h.detectLanguage(wide + wide);
    // The limit counts UTF-16 units. The pair "é=" is two units but three bytes, so half the limit
    // in pairs times three gives the byte size. A limit in bytes would give the smaller value of
    // the ASCII case.
    EXPECT_EQ(probe->longest, kDetectionPrefixLength / 2 * 3);
}

// GtkSourceView's grammars through the real tokeniser.
class GtkSourceTokenizerTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk())
            GTEST_SKIP() << "no display";
    }
};

// Maps the covered text to its class. A word that occurs twice keeps its last class, and units
// outside ASCII become '?', so this suits short ASCII samples with distinct words.
std::map<std::string, std::string> classesOf(const std::u16string& text,
                                             const std::vector<HighlightSpan>& spans) {
    std::map<std::string, std::string> out;
    for (const auto& s : spans) {
        std::string word;
        for (std::size_t i = s.start; i < s.end; ++i)
            word.push_back(static_cast<char>(text[i] < 128 ? text[i] : '?'));
        out[word] = s.className;
    }
    return out;
}

// Returns the class of the first span holding the offset, or an empty string where no span does.
std::string classAt(const std::vector<HighlightSpan>& spans, std::size_t offset) {
    for (const auto& s : spans)
        if (s.start <= offset && offset < s.end)
            return s.className;
    return "";
}

TEST_F(GtkSourceTokenizerTest, ClassesFromGrammars) {
    GtkSourceTokenizer t;
    const char* code = "def greet(name):\n    # say hello\n    return \"hi \" + name * 2\n";
    auto spans = t.tokenize(code, "python");
    ASSERT_TRUE(spans);
    // Widening byte by byte is right only because the sample is ASCII, where one byte is one
    // UTF-16 unit.
    std::u16string text(code, code + std::char_traits<char>::length(code));
    auto classes = classesOf(text, *spans);
    EXPECT_EQ(classes["def"], "keyword");
    EXPECT_EQ(classes["return"], "keyword");
    EXPECT_EQ(classes["# say hello"], "comment");
    EXPECT_EQ(classes["\"hi \""], "string");
    EXPECT_EQ(classes["2"], "number");

    auto xml = t.tokenize("<note id=\"1\">hi</note>", "xml");
    ASSERT_TRUE(xml);
    // Offset 1 is the "n" of note, 6 the "i" of id, 10 the digit between the quotes and 13 the "h"
    // of the text.
    EXPECT_EQ(classAt(*xml, 1), "name");
    EXPECT_EQ(classAt(*xml, 6), "attr");
    EXPECT_EQ(classAt(*xml, 10), "string");
    EXPECT_EQ(classAt(*xml, 13), "");  // element text

    EXPECT_FALSE(t.tokenize("x", "cobol"));
}

TEST_F(GtkSourceTokenizerTest, OffsetsAreUtf16) {
    GtkSourceTokenizer t;
    // "😀" is two UTF-16 units, "é" one; the comment starts after them.
    const std::string code = "x = \"\xF0\x9F\x98\x80\xC3\xA9\" # c";
    // The opening quote is at 4, the emoji takes 5 and 6, "é" 7 and the closing quote 8, so the
    // comment starts at 10. Counted in bytes it would start at 13.
    auto spans = t.tokenize(code, "python");
    ASSERT_TRUE(spans);
    // Without these flags the test would pass when neither span is found, since the checks sit
    // inside the loop.
    bool sawString = false, sawComment = false;
    for (const auto& s : *spans) {
        if (s.className == "string") {
            EXPECT_EQ(s.start, 4u);
            EXPECT_EQ(s.end, 9u);  // quote, 2 + 1 units, quote
            sawString = true;
        }
        if (s.className == "comment") {
            EXPECT_EQ(s.start, 10u);
            EXPECT_EQ(s.end, 13u);
            sawComment = true;
        }
    }
    EXPECT_TRUE(sawString && sawComment);
    // Broken UTF-8 and NUL never reach the buffer unchecked.
    EXPECT_TRUE(t.tokenize(std::string("a\0b \xFF if", 8), "python"));
}

// A file that can't be opened gives an empty string and no error, so callers must check for that.
std::string readSample(const std::string& name) {
    std::ifstream in(std::string(KESTROVA_SOURCE_DIR) + "/tests/thought_editor_style/samples/" +
                     name + ".txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One typical snippet per language is recognised with relevance 5 or more.
TEST_F(GtkSourceTokenizerTest, DetectsEachLanguageFromATypicalSnippet) {
    CodeSyntaxHighlighter h(std::make_unique<GtkSourceTokenizer>());
    for (const auto& option : codeLanguageOptions()) {
        // Samples are found by id, so a language added to the table needs a file of that name
        // here, and its text must outscore the other languages.
        const std::string sample = readSample(std::string(option.id));
        ASSERT_FALSE(sample.empty()) << option.id;
        EXPECT_EQ(h.detectLanguage(sample), std::string(option.id)) << option.id;
    }
    // HTML has no id of its own in the table: if it had, the loop above would expect "html" for
    // this same file.
    EXPECT_EQ(h.detectLanguage(readSample("html")), "xml");
    // Prose and too-short code stay undetected.
    EXPECT_EQ(h.detectLanguage("Remember to buy milk and call the plumber tomorrow."),
              std::nullopt);
    // Six characters, below the minimum of 12.
    EXPECT_EQ(h.detectLanguage("int x;"), std::nullopt);
}

TEST_F(GtkSourceTokenizerTest, HighlighterSpansMatchTheGrammar) {
    CodeSyntaxHighlighter h(std::make_unique<GtkSourceTokenizer>());
    // "package main" and two newlines fill 0 to 13, so func starts at 14. The tab is at 28 and
    // return at 29, which puts the comment at 36.
    const std::string go = "package main\n\nfunc main() {\n\treturn // done\n}\n";
    const auto spans = h.highlight(go, "go");
    EXPECT_EQ(classAt(spans, 0), "meta");      // package
    EXPECT_EQ(classAt(spans, 14), "keyword");  // func
    EXPECT_EQ(classAt(spans, 36), "comment");  // // done
    EXPECT_EQ(h.highlight(go, "go"), spans);   // from the cache
    EXPECT_EQ(h.cache().size(), 1u);
    EXPECT_TRUE(h.highlight(go, "plain").empty());
}

}  // namespace
}  // namespace kestrova::thought_editor::code
