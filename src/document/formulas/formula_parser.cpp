/*
 * Turns formula source into an expression tree plus flat lists of the cells and ranges it
 * mentions. The source is converted to UTF-16, split into tokens that end with an end marker, and
 * parsed by precedence climbing, where operator parsing and operand parsing call each other. The
 * first failure is thrown, and the parse entry point stores it in the result instead of a tree.
 * Calling the tokenizer or the reference decoder directly means handling that exception. Positions
 * in tokens, nodes and errors are UTF-16 offsets into the whole source, with the leading = at
 * offset 0.
 */
#include "document/formulas/formula_parser.h"

#include <glib.h>

#include <cmath>

namespace kestrova::formulas {

namespace {

// These helpers accept ASCII only, whatever the locale, so accented letters and other scripts'
// digits never form names, references or numbers.
bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
char16_t asciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? c - 32 : c;
}

// Pass incomplete as true when the source merely ended too early, as with an open quote, rather
// than being wrong as written.
FormulaParseFailure failure(FormulaErrorCode code, std::string message, std::optional<int> at,
                            bool incomplete = false) {
    return FormulaParseFailure{FormulaError{code, std::move(message), at, incomplete}};
}

// Length of "\$?[A-Za-z]+\$?[1-9][0-9]*" at i, or 0.
std::size_t matchReference(std::u16string_view s, std::size_t i) {
    std::size_t j = i;
    if (j < s.size() && s[j] == u'$') {
        ++j;
    }
    const std::size_t letters = j;
    while (j < s.size() && isAsciiLetter(s[j])) {
        ++j;
    }
    if (j == letters) {
        return 0;
    }
    if (j < s.size() && s[j] == u'$') {
        ++j;
    }
    // A row cannot start with 0, so A0 is no reference and a decoded row is at least 1. Matching
    // stops at the first nondigit: A1B matches with length 2, and the tokenizer decides what that
    // means.
    if (j >= s.size() || s[j] < u'1' || s[j] > u'9') {
        return 0;
    }
    ++j;
    while (j < s.size() && isAsciiDigit(s[j])) {
        ++j;
    }
    return j - i;
}

// Length of "[A-Za-z_][A-Za-z_0-9]*" at i, or 0.
std::size_t matchIdentifier(std::u16string_view s, std::size_t i) {
    if (i >= s.size() || !(isAsciiLetter(s[i]) || s[i] == u'_')) {
        return 0;
    }
    std::size_t j = i + 1;
    while (j < s.size() && (isAsciiLetter(s[j]) || isAsciiDigit(s[j]) || s[j] == u'_')) {
        ++j;
    }
    return j - i;
}

// Length of "(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?" at i, or 0.
std::size_t matchNumber(std::u16string_view s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && isAsciiDigit(s[j])) {
        ++j;
    }
    if (j > i) {
        // A trailing point belongs to the number, so "12." has length 3, while a point on its own
        // gives 0.
        if (j < s.size() && s[j] == u'.') {
            ++j;
            while (j < s.size() && isAsciiDigit(s[j])) {
                ++j;
            }
        }
    } else {
        if (j + 1 < s.size() && s[j] == u'.' && isAsciiDigit(s[j + 1])) {
            j += 2;
            while (j < s.size() && isAsciiDigit(s[j])) {
                ++j;
            }
        } else {
            return 0;
        }
    }
    if (j < s.size() && (s[j] == u'e' || s[j] == u'E')) {
        // Looks ahead with k and commits only if a digit follows, so "1e+" matches just "1" and
        // leaves the rest for the tokenizer to judge.
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == u'+' || s[k] == u'-')) {
            ++k;
        }
        if (k < s.size() && isAsciiDigit(s[k])) {
            while (k < s.size() && isAsciiDigit(s[k])) {
                ++k;
            }
            j = k;
        }
    }
    return j - i;
}

bool isSymbolChar(char16_t c) {
    return std::u16string_view(u"+-*/^%(),:<=>").find(c) != std::u16string_view::npos;
}

// Higher binds tighter. Signs are parsed with 40, between * and ^, so that value must stay in the
// gap. -1 marks symbols such as ) , and : that end an expression.
int bindingPower(const std::string& op) {
    if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
        return 10;
    }
    if (op == "+" || op == "-") {
        return 20;
    }
    if (op == "*" || op == "/") {
        return 30;
    }
    if (op == "^") {
        return 50;
    }
    return -1;
}

bool isComparison(const std::string& op) {
    return bindingPower(op) == 10;
}

using Node = std::unique_ptr<FormulaExpression>;

Node makeNode(FormulaExpression::Kind kind, int start, int end) {
    auto n = std::make_unique<FormulaExpression>();
    n->kind = kind;
    n->start = start;
    n->end = end;
    return n;
}

class Parser {
  public:
    Parser(std::vector<FormulaToken> tokens, const FormulaLimits& limits)
        : tokens_(std::move(tokens)), limits_(limits) {}

    // Reads an operand, then keeps absorbing operators whose power is at least minPower; a weaker
    // one is left for the caller. For 1+2*3 the right side of + is parsed with 21, so * at 30
    // joins 2 and 3 first.
    Node parseExpression(int minPower) {
        // All recursion of the parser comes through here, so this bounds its stack use. Chains
        // such as 1+1+1 grow in the loop instead, so the tree can be deeper than this limit;
        // evaluation has a depth limit of its own. A throw skips the decrement, which is harmless
        // because the parse is abandoned.
        if (++depth_ > limits_.maxParseDepth) {
            throw failure(FormulaErrorCode::limit, "Formula nesting is too deep", current().start);
        }
        Node left = primary();
        while (current().kind == FormulaTokenKind::symbol) {
            const std::string op = current().text;
            // Percent is a postfix that applies to the operand just read, whatever minPower is, so
            // 2^50% means 2^(50%) and 5%% wraps twice.
            if (op == "%") {
                const int end = current().end;
                advance();
                Node wrap = makeNode(FormulaExpression::Kind::unary, left->start, end);
                wrap->op = op;
                wrap->children.push_back(std::move(left));
                left = std::move(wrap);
                continue;
            }
            const int power = bindingPower(op);
            if (power < 0 || power < minPower) {
                break;
            }
            // Refuses 1<2<3 but accepts (1<2)<3, whose left side is a group node rather than a
            // binary one.
            if (isComparison(op) && left->kind == FormulaExpression::Kind::binary &&
                isComparison(left->op)) {
                throw syntax("Parenthesize chained comparisons");
            }
            advance();
            // Passing its own power makes ^ group to the right: 2^3^2 is 2^9 = 512. Others pass
            // one more and group to the left: in 8-3-2 the inner call gets 21, stops at the second
            // minus at 20, and the result is 3.
            Node right = parseExpression(op == "^" ? 50 : power + 1);
            Node bin = makeNode(FormulaExpression::Kind::binary, left->start, right->end);
            bin->op = op;
            bin->children.push_back(std::move(left));
            bin->children.push_back(std::move(right));
            left = std::move(bin);
        }
        --depth_;
        return left;
    }

    // Needs a nonempty token list; tokenizeFormula always appends an end token.
    const FormulaToken& current() const { return tokens_[index_]; }
    // Stays on the last token instead of running past it, so current() is valid however often this
    // is called.
    void advance() {
        if (index_ + 1 < tokens_.size()) {
            ++index_;
        }
    }
    // Blames the current token. If that is the end token the error is marked incomplete: "=1+" is
    // unfinished, while "=1+)" is wrong.
    FormulaParseFailure syntax(std::string message) const {
        return failure(FormulaErrorCode::syntax, std::move(message), current().start,
                       current().kind == FormulaTokenKind::end);
    }

  private:
    bool atSymbol(std::string_view s) const {
        return current().kind == FormulaTokenKind::symbol && current().text == s;
    }

    void expectClose() {
        if (!atSymbol(")")) {
            throw syntax("Expected )");
        }
    }

    // Error literals are allowed alongside references, and an unknown name is one as well, so
    // (A1,foo) parses and shows its name error on evaluation. Groups are looked through, which
    // admits ((A1),B2).
    static bool unionMember(const FormulaExpression& e) {
        switch (e.kind) {
            case FormulaExpression::Kind::cell:
            case FormulaExpression::Kind::range:
            case FormulaExpression::Kind::unionList:
                return true;
            case FormulaExpression::Kind::literal:
                return e.value.isError();
            case FormulaExpression::Kind::group:
                return unionMember(*e.children.front());
            default:
                return false;
        }
    }

    Node primary() {
        const FormulaToken tok = current();
        switch (tok.kind) {
            case FormulaTokenKind::symbol:
                if (tok.text == "+" || tok.text == "-") {
                    advance();
                    // At 40 the operand takes in ^ but not *, so -2^2 is -(2^2) = -4 and -2*3 is
                    // (-2)*3.
                    Node operand = parseExpression(40);
                    Node n = makeNode(FormulaExpression::Kind::unary, tok.start, operand->end);
                    n->op = tok.text;
                    n->children.push_back(std::move(operand));
                    return n;
                }
                if (tok.text == "(") {
                    advance();
                    std::vector<Node> items;
                    items.push_back(parseExpression(0));
                    // A comma is what separates a union from plain grouping: (A1) is a group,
                    // (A1,B2) a union.
                    const bool isUnion = atSymbol(",");
                    while (atSymbol(",")) {
                        advance();
                        items.push_back(parseExpression(0));
                    }
                    expectClose();
                    // Read while the closing parenthesis is still current; after advance() the end
                    // offset would belong to the next token.
                    const int end = current().end;
                    advance();
                    if (isUnion) {
                        for (const Node& m : items) {
                            if (!unionMember(*m)) {
                                throw syntax("A union must contain references or ranges");
                            }
                        }
                    }
                    Node n = makeNode(isUnion ? FormulaExpression::Kind::unionList
                                              : FormulaExpression::Kind::group,
                                      tok.start, end);
                    n->children = std::move(items);
                    return n;
                }
                break;
            case FormulaTokenKind::reference: {
                const FormulaReference first = parseReferenceToken(tok);
                advance();
                // Ranges are joined here, ahead of all operators. Both ends must be plain
                // references, and a second colon, as in A1:B2:C3, is not absorbed and ends the
                // expression.
                if (atSymbol(":")) {
                    advance();
                    if (current().kind != FormulaTokenKind::reference) {
                        throw syntax("Expected a range endpoint");
                    }
                    const FormulaReference last = parseReferenceToken(current());
                    advance();
                    Node n = makeNode(FormulaExpression::Kind::range, first.start, last.end);
                    n->range = FormulaRange{first, last};
                    return n;
                }
                Node n = makeNode(FormulaExpression::Kind::cell, tok.start, tok.end);
                n->reference = first;
                return n;
            }
            case FormulaTokenKind::error: {
                advance();
                Node n = makeNode(FormulaExpression::Kind::literal, tok.start, tok.end);
                // Relies on the codes running without gaps from 0 to limit as the last one; a code
                // added after it would not be recognised here or in the tokenizer. The token text
                // is already the exact label, so a plain comparison is enough.
                for (int c = 0; c <= static_cast<int>(FormulaErrorCode::limit); ++c) {
                    const auto code = static_cast<FormulaErrorCode>(c);
                    if (formulaErrorLabel(code) == tok.text) {
                        n->value = FormulaValue::error(code, "Explicit " + tok.text);
                    }
                }
                return n;
            }
            case FormulaTokenKind::identifier: {
                std::string name = tok.text;
                // Makes names case-insensitive, since both the function table and the TRUE and
                // FALSE test below expect upper case.
                for (char& c : name) {
                    c = g_ascii_toupper(c);
                }
                advance();
                if (atSymbol("(")) {
                    advance();
                    Node n = makeNode(FormulaExpression::Kind::call, tok.start, tok.end);
                    n->name = name;
                    // An empty argument list is accepted; unknown functions and wrong counts are
                    // reported at evaluation, not here.
                    if (!atSymbol(")")) {
                        n->children.push_back(parseExpression(0));
                        while (atSymbol(",")) {
                            advance();
                            n->children.push_back(parseExpression(0));
                        }
                    }
                    expectClose();
                    n->end = current().end;
                    advance();
                    return n;
                }
                Node n = makeNode(FormulaExpression::Kind::literal, tok.start, tok.end);
                if (name == "TRUE" || name == "FALSE") {
                    n->value = FormulaValue::boolean(name == "TRUE");
                } else {
                    // An unknown name is a value, not a parse failure, so it matters only if it is
                    // evaluated: IF(TRUE,1,foo) still gives 1.
                    n->value = FormulaValue::error(FormulaErrorCode::name, "Unknown name " + name,
                                                   tok.start);
                }
                return n;
            }
            case FormulaTokenKind::string: {
                advance();
                Node n = makeNode(FormulaExpression::Kind::literal, tok.start, tok.end);
                n->value = FormulaValue::text(tok.text);
                return n;
            }
            case FormulaTokenKind::number: {
                advance();
                Node n = makeNode(FormulaExpression::Kind::literal, tok.start, tok.end);
                // The GLib call reads a decimal point in every locale, where strtod could expect a
                // comma. A literal too large for a double, such as 1e999, becomes a number error.
                const double x = g_ascii_strtod(tok.text.c_str(), nullptr);
                n->value = std::isfinite(x)
                               ? FormulaValue::number(x)
                               : FormulaValue::error(FormulaErrorCode::number, "Nonfinite result");
                return n;
            }
            default:
                break;
        }
        // Reached by the end token and by symbols that cannot begin a value, such as * or a stray
        // closing parenthesis.
        throw syntax("Expected a value");
    }

    std::vector<FormulaToken> tokens_;
    const FormulaLimits& limits_;
    std::size_t index_ = 0;
    int depth_ = 0;
};

// Lists cells and ranges in written order, keeping duplicates and including those in IF branches
// that may never run. Range endpoints appear only in ranges. The explicit stack copes with trees
// deeper than the parser's recursion.
void collect(const FormulaExpression& root, ParsedFormula& out) {
    std::vector<const FormulaExpression*> stack{&root};
    while (!stack.empty()) {
        const FormulaExpression* node = stack.back();
        stack.pop_back();
        if (node->kind == FormulaExpression::Kind::cell) {
            out.references.push_back(node->reference);
        } else if (node->kind == FormulaExpression::Kind::range) {
            out.ranges.push_back(node->range);
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
}

}  // namespace

// Splits the source after its first character, which is taken to be = without a check. In lenient
// mode an open string, an unknown # or a stray character becomes a token instead of a failure, but
// the token limit still throws.
std::vector<FormulaToken> tokenizeFormula(std::u16string_view s, const FormulaLimits& limits,
                                          bool lenient) {
    std::vector<FormulaToken> tokens;
    const int length = static_cast<int>(s.size());
    auto push = [&](FormulaTokenKind kind, std::string text, std::size_t start, std::size_t end) {
        tokens.push_back(
            FormulaToken{kind, std::move(text), static_cast<int>(start), static_cast<int>(end)});
    };
    std::size_t i = 1;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (isTrimSpace(c)) {
            ++i;
            continue;
        }
        // The end marker is not counted, so the result can hold maxTokens + 1 entries.
        if (static_cast<int>(tokens.size()) >= limits.maxTokens) {
            throw failure(FormulaErrorCode::limit, "Too many formula tokens", static_cast<int>(i));
        }
        if (c == u'"') {
            std::u16string content;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == u'"') {
                    // A doubled quote stands for one quote inside the string, so "a""b" yields
                    // a"b. It has to be recognised before the closing quote is.
                    if (j + 1 < s.size() && s[j + 1] == u'"') {
                        content.push_back(u'"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                content.push_back(s[j++]);
            }
            if (!closed && !lenient) {
                throw failure(FormulaErrorCode::syntax, "Close the quoted string", length, true);
            }
            // The text is the unescaped content, while the offsets also cover the quotes. An
            // unclosed string in lenient mode runs to the end of the source.
            push(FormulaTokenKind::string, toUtf8(content), i, j);
            i = j;
            continue;
        }
        if (c == u'#') {
            bool matched = false;
            for (int code = 0; code <= static_cast<int>(FormulaErrorCode::limit) && !matched;
                 ++code) {
                const std::string_view label =
                    formulaErrorLabel(static_cast<FormulaErrorCode>(code));
                // Keeps the comparison below from reading past the end of the source.
                if (s.size() - i < label.size()) {
                    continue;
                }
                bool same = true;
                for (std::size_t k = 0; k < label.size() && same; ++k) {
                    // Only the input is upper-cased, so labels match in any letter case. The token
                    // then carries the label's own spelling, which the parser compares exactly.
                    same = asciiUpper(s[i + k]) == static_cast<char16_t>(label[k]);
                }
                if (same) {
                    push(FormulaTokenKind::error, std::string(label), i, i + label.size());
                    i += label.size();
                    matched = true;
                }
            }
            if (matched) {
                continue;
            }
            if (!lenient) {
                throw failure(FormulaErrorCode::syntax, "Unknown error token", static_cast<int>(i));
            }
            push(FormulaTokenKind::symbol, "#", i, i + 1);
            ++i;
            continue;
        }
        if (const std::size_t n = matchNumber(s, i)) {
            const std::u16string_view rest = s.substr(i + n);
            // Counts only at the very end of the source, where more typing could complete it:
            // "=1e" and "=2e+" are incomplete. In "=1e)" the number is 1 and e becomes a name,
            // which the parser then rejects.
            const bool danglingExponent =
                !rest.empty() && (rest[0] == u'e' || rest[0] == u'E') &&
                (rest.size() == 1 || (rest.size() == 2 && (rest[1] == u'+' || rest[1] == u'-')));
            if (danglingExponent && !lenient) {
                throw failure(FormulaErrorCode::syntax, "Complete the exponent", length, true);
            }
            push(FormulaTokenKind::number, toUtf8(s.substr(i, n)), i, i + n);
            i += n;
            continue;
        }
        const std::size_t ref = matchReference(s, i);
        const std::size_t ident = matchIdentifier(s, i);
        if (ref > 0 || ident > 0) {
            std::size_t look = i + ident;
            while (look < s.size() && isTrimSpace(s[look])) {
                ++look;
            }
            // Looks past spaces for an opening parenthesis, so a name shaped like a cell, such as
            // LOG10(, is read as a function.
            const bool callFollows = ident > 0 && look < s.size() && s[look] == u'(';
            // The longer match wins and a tie goes to the reference: A1 is 2 against 2 and a
            // reference, A1B is 2 against 3 and a name, $A$1 is 4 against 0 and a reference. The
            // other branch is entered only with ident above 0, so the loop always moves forward.
            if (ref > 0 && ident <= ref && !callFollows) {
                push(FormulaTokenKind::reference, toUtf8(s.substr(i, ref)), i, i + ref);
                i += ref;
            } else {
                push(FormulaTokenKind::identifier, toUtf8(s.substr(i, ident)), i, i + ident);
                i += ident;
            }
            continue;
        }
        if (i + 1 < s.size()) {
            // Must precede the single-symbol test, or <= would come out as < followed by =.
            const std::u16string_view two = s.substr(i, 2);
            if (two == u"<=" || two == u">=" || two == u"<>") {
                push(FormulaTokenKind::symbol, toUtf8(two), i, i + 2);
                i += 2;
                continue;
            }
        }
        if (isSymbolChar(c)) {
            push(FormulaTokenKind::symbol, std::string(1, static_cast<char>(c)), i, i + 1);
            ++i;
            continue;
        }
        if (!lenient) {
            throw failure(FormulaErrorCode::syntax, "Unexpected character", static_cast<int>(i));
        }
        // Keep a surrogate pair together so the symbol stays valid text.
        const std::size_t w = (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) ? 2 : 1;
        push(FormulaTokenKind::symbol, toUtf8(s.substr(i, w)), i, i + w);
        i += w;
    }
    // A zero-width marker at the end of the source. The parser relies on it to stop and to place
    // errors about input that ended early.
    push(FormulaTokenKind::end, "", s.size(), s.size());
    return tokens;
}

// Expects text of the shape matchReference accepts and does not check it again; a nondigit in the
// row part would be added in as if it were a digit.
FormulaReference parseReferenceToken(const FormulaToken& token) {
    const std::string& t = token.text;
    std::size_t i = 0;
    FormulaReference ref;
    ref.start = token.start;
    ref.end = token.end;
    if (i < t.size() && t[i] == '$') {
        ref.absoluteColumn = true;
        ++i;
    }
    long long column = 0;
    while (i < t.size() && g_ascii_isalpha(t[i])) {
        // Letters act as digits 1 to 26 with no zero: A is 1, Z is 26, AB is 1*26+2 = 28.
        column = column * 26 + (g_ascii_toupper(t[i]) - 'A' + 1);
        // Tested after every letter, so the long long cannot overflow however long the name is;
        // the row loop does the same.
        if (column > 2147483647LL) {
            throw failure(FormulaErrorCode::reference, "Column address is too large", token.start);
        }
        ++i;
    }
    if (i < t.size() && t[i] == '$') {
        ref.absoluteRow = true;
        ++i;
    }
    long long row = 0;
    for (; i < t.size(); ++i) {
        row = row * 10 + (t[i] - '0');
        if (row > 2147483647LL) {
            throw failure(FormulaErrorCode::reference, "Row address is too large", token.start);
        }
    }
    // Written addresses count from 1 and stored ones from 0, so B3 becomes row 2, column 1.
    ref.row = static_cast<int>(row - 1);
    ref.column = static_cast<int>(column - 1);
    return ref;
}

// Bad source never escapes as a FormulaParseFailure; the result holds either an expression or an
// error, and keeps the source in both cases.
ParsedFormula FormulaParser::parse(std::string_view source) const {
    ParsedFormula result;
    result.source = std::string(source);
    const std::u16string s = toUtf16(source);
    // Length is measured in UTF-16 units, not bytes, and checked before any tokenizing work.
    if (static_cast<int>(s.size()) > limits_.maxSourceLength) {
        result.error = FormulaError{FormulaErrorCode::limit, "Formula source is too long",
                                    std::nullopt, false};
        return result;
    }
    // Leading spaces are not skipped, so " =1" is refused. The empty test guards the s[0] read.
    if (s.empty() || s[0] != u'=') {
        result.error =
            FormulaError{FormulaErrorCode::syntax, "Formula must start with =", 0, false};
        return result;
    }
    try {
        Parser parser(tokenizeFormula(s, limits_), limits_);
        Node root = parser.parseExpression(0);
        // An expression can end before the tokens do, as in "=1 2", and the leftover must be an
        // error rather than be dropped.
        if (parser.current().kind != FormulaTokenKind::end) {
            throw parser.syntax("Unexpected token");
        }
        // Runs before the move, which leaves root null. It also comes after the last check, so a
        // failed parse has empty reference lists.
        collect(*root, result);
        result.expression = std::move(root);
    } catch (const FormulaParseFailure& f) {
        result.error = f.error;
    }
    return result;
}

}  // namespace kestrova::formulas
