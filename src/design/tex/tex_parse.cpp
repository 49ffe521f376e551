/*
 * Turns a TeX math string into a tree of TexNode, or into nothing when some part of it can't be
 * read. parseTex checks the length and runs one Parser, whose methods share a single cursor that
 * moves only forward. parseRow collects atoms until its stop condition holds; parseAtom sends a
 * backslash to command and plain characters to charAtom, and braces, arguments and matrix cells
 * lead back into parseRow. Command names are looked up in constant tables. A syntax error throws
 * Fail, which unwinds the whole descent, so a partial tree is not returned.
 */
#include "design/tex/tex_parse.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kestrova::design {

namespace {

// The node kind and text that command() copies into a leaf for a symbol name.
struct Symbol {
    TexKind kind;
    const char* text;
};

// Keys are names without the backslash, so \alpha is found as "alpha" and \% as "%". The
// one-character keys matter because charAtom fails on a bare $, # or %. command() searches this
// table before the others, so a name added here hides the same name further down. The table is
// built on the first call and only read afterwards.
const std::map<std::string, Symbol, std::less<>>& symbols() {
    static const std::map<std::string, Symbol, std::less<>> table{
        // Greek
        {"alpha", {TexKind::ord, "α"}},
        {"beta", {TexKind::ord, "β"}},
        {"gamma", {TexKind::ord, "γ"}},
        {"delta", {TexKind::ord, "δ"}},
        {"epsilon", {TexKind::ord, "ϵ"}},
        {"varepsilon", {TexKind::ord, "ε"}},
        {"zeta", {TexKind::ord, "ζ"}},
        {"eta", {TexKind::ord, "η"}},
        {"theta", {TexKind::ord, "θ"}},
        {"vartheta", {TexKind::ord, "ϑ"}},
        {"iota", {TexKind::ord, "ι"}},
        {"kappa", {TexKind::ord, "κ"}},
        {"lambda", {TexKind::ord, "λ"}},
        {"mu", {TexKind::ord, "μ"}},
        {"nu", {TexKind::ord, "ν"}},
        {"xi", {TexKind::ord, "ξ"}},
        {"pi", {TexKind::ord, "π"}},
        {"varpi", {TexKind::ord, "ϖ"}},
        {"rho", {TexKind::ord, "ρ"}},
        {"sigma", {TexKind::ord, "σ"}},
        {"tau", {TexKind::ord, "τ"}},
        {"upsilon", {TexKind::ord, "υ"}},
        {"phi", {TexKind::ord, "ϕ"}},
        {"varphi", {TexKind::ord, "φ"}},
        {"chi", {TexKind::ord, "χ"}},
        {"psi", {TexKind::ord, "ψ"}},
        {"omega", {TexKind::ord, "ω"}},
        {"Gamma", {TexKind::ord, "Γ"}},
        {"Delta", {TexKind::ord, "Δ"}},
        {"Theta", {TexKind::ord, "Θ"}},
        {"Lambda", {TexKind::ord, "Λ"}},
        {"Xi", {TexKind::ord, "Ξ"}},
        {"Pi", {TexKind::ord, "Π"}},
        {"Sigma", {TexKind::ord, "Σ"}},
        {"Upsilon", {TexKind::ord, "Υ"}},
        {"Phi", {TexKind::ord, "Φ"}},
        {"Psi", {TexKind::ord, "Ψ"}},
        {"Omega", {TexKind::ord, "Ω"}},
        // Ordinary symbols
        {"infty", {TexKind::ord, "∞"}},
        {"partial", {TexKind::ord, "∂"}},
        {"nabla", {TexKind::ord, "∇"}},
        {"forall", {TexKind::ord, "∀"}},
        {"exists", {TexKind::ord, "∃"}},
        {"emptyset", {TexKind::ord, "∅"}},
        {"hbar", {TexKind::ord, "ℏ"}},
        {"ell", {TexKind::ord, "ℓ"}},
        {"degree", {TexKind::ord, "°"}},
        {"prime", {TexKind::ord, "′"}},
        {"ldots", {TexKind::ord, "…"}},
        {"dots", {TexKind::ord, "…"}},
        {"cdots", {TexKind::ord, "⋯"}},
        {"vdots", {TexKind::ord, "⋮"}},
        {"ddots", {TexKind::ord, "⋱"}},
        {"angle", {TexKind::ord, "∠"}},
        {"%", {TexKind::ord, "%"}},
        {"$", {TexKind::ord, "$"}},
        {"#", {TexKind::ord, "#"}},
        {"&", {TexKind::ord, "&"}},
        {"_", {TexKind::ord, "_"}},
        // Binary operators
        {"times", {TexKind::bin, "×"}},
        {"cdot", {TexKind::bin, "·"}},
        {"pm", {TexKind::bin, "±"}},
        {"mp", {TexKind::bin, "∓"}},
        {"div", {TexKind::bin, "÷"}},
        {"ast", {TexKind::bin, "∗"}},
        {"circ", {TexKind::bin, "∘"}},
        {"cup", {TexKind::bin, "∪"}},
        {"cap", {TexKind::bin, "∩"}},
        {"wedge", {TexKind::bin, "∧"}},
        {"vee", {TexKind::bin, "∨"}},
        {"oplus", {TexKind::bin, "⊕"}},
        {"otimes", {TexKind::bin, "⊗"}},
        {"setminus", {TexKind::bin, "∖"}},
        // Relations
        {"le", {TexKind::rel, "≤"}},
        {"leq", {TexKind::rel, "≤"}},
        {"ge", {TexKind::rel, "≥"}},
        {"geq", {TexKind::rel, "≥"}},
        {"ne", {TexKind::rel, "≠"}},
        {"neq", {TexKind::rel, "≠"}},
        {"approx", {TexKind::rel, "≈"}},
        {"equiv", {TexKind::rel, "≡"}},
        {"sim", {TexKind::rel, "∼"}},
        {"simeq", {TexKind::rel, "≃"}},
        {"cong", {TexKind::rel, "≅"}},
        {"propto", {TexKind::rel, "∝"}},
        {"ll", {TexKind::rel, "≪"}},
        {"gg", {TexKind::rel, "≫"}},
        {"in", {TexKind::rel, "∈"}},
        {"notin", {TexKind::rel, "∉"}},
        {"ni", {TexKind::rel, "∋"}},
        {"subset", {TexKind::rel, "⊂"}},
        {"supset", {TexKind::rel, "⊃"}},
        {"subseteq", {TexKind::rel, "⊆"}},
        {"supseteq", {TexKind::rel, "⊇"}},
        {"to", {TexKind::rel, "→"}},
        {"rightarrow", {TexKind::rel, "→"}},
        {"leftarrow", {TexKind::rel, "←"}},
        {"gets", {TexKind::rel, "←"}},
        {"Rightarrow", {TexKind::rel, "⇒"}},
        {"Leftarrow", {TexKind::rel, "⇐"}},
        {"leftrightarrow", {TexKind::rel, "↔"}},
        {"Leftrightarrow", {TexKind::rel, "⇔"}},
        {"iff", {TexKind::rel, "⟺"}},
        {"implies", {TexKind::rel, "⟹"}},
        {"mapsto", {TexKind::rel, "↦"}},
        {"perp", {TexKind::rel, "⊥"}},
        {"parallel", {TexKind::rel, "∥"}},
        {"mid", {TexKind::rel, "∣"}},
        // Delimiters that may stand alone
        {"{", {TexKind::open, "{"}},
        {"}", {TexKind::close, "}"}},
        {"langle", {TexKind::open, "⟨"}},
        {"rangle", {TexKind::close, "⟩"}},
        {"lfloor", {TexKind::open, "⌊"}},
        {"rfloor", {TexKind::close, "⌋"}},
        {"lceil", {TexKind::open, "⌈"}},
        {"rceil", {TexKind::close, "⌉"}},
        {"|", {TexKind::ord, "‖"}},
        {"vert", {TexKind::ord, "|"}},
        {"Vert", {TexKind::ord, "‖"}},
    };
    return table;
}

// An operator drawn from a symbol. limits follows TeX's display style: true for sums and products,
// whose scripts go above and below, false for integrals, whose scripts stay at the side.
struct BigOp {
    const char* text;
    bool limits;
};

const std::map<std::string, BigOp, std::less<>>& bigOps() {
    static const std::map<std::string, BigOp, std::less<>> table{
        {"sum", {"∑", true}},    {"prod", {"∏", true}},   {"coprod", {"∐", true}},
        {"bigcup", {"⋃", true}}, {"bigcap", {"⋂", true}}, {"int", {"∫", false}},
        {"iint", {"∬", false}},  {"oint", {"∮", false}},
    };
    return table;
}

// Writes limits only when the name is found, so the caller must initialise it. The transparent
// std::less<> lets a string_view be looked up without building a std::string.
bool isNamedFunction(std::string_view name, bool& limits) {
    static const std::map<std::string, bool, std::less<>> table{
        {"sin", false},  {"cos", false},    {"tan", false},    {"cot", false},    {"sec", false},
        {"csc", false},  {"arcsin", false}, {"arccos", false}, {"arctan", false}, {"sinh", false},
        {"cosh", false}, {"tanh", false},   {"log", false},    {"ln", false},     {"lg", false},
        {"exp", false},  {"det", true},     {"dim", false},    {"deg", false},    {"arg", false},
        {"ker", false},  {"gcd", true},     {"lim", true},     {"max", true},     {"min", true},
        {"sup", true},   {"inf", true},     {"Pr", true},
    };
    const auto it = table.find(name);
    if (it == table.end()) {
        return false;
    }
    limits = it->second;
    return true;
}

// The most rows that may be open at once, counting the outermost one, so 39 nested brace groups
// still parse and a 40th fails.
constexpr int kMaxDepth = 40;

TexNode leaf(TexKind kind, std::string text) {
    TexNode n;
    n.kind = kind;
    n.text = std::move(text);
    return n;
}

// Carries no detail, since parseTex turns every syntax error into the same empty result.
struct Fail {};

// Recursive-descent parser for one string. It holds only a view, so the source must outlive it,
// and it is used for a single parse: after a Fail, its cursor and depth stay wherever the error
// left them.
class Parser {
  public:
    explicit Parser(std::string_view s) : s_(s) {}

    TexNode parseAll() {
        TexNode row = parseRow(Stop::end);
        if (pos_ < s_.size()) {
            throw Fail{};
        }
        return row;
    }

  private:
    // What ends a row, and who reads the ending. parseRow itself consumes the closing '}' of brace
    // and the ']' of bracket, but for right and cell it stops in front of the ending and leaves it
    // to the caller; end means the end of the input.
    enum class Stop { end, brace, right, cell, bracket };

    void skipBlanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Looks ahead without moving the cursor. The character after the name must not be a letter, so
    // that \rightarrow inside a \left group is not taken for \right.
    bool atCommand(std::string_view name) const {
        if (pos_ >= s_.size() || s_[pos_] != '\\' || s_.compare(pos_ + 1, name.size(), name) != 0) {
            return false;
        }
        const std::size_t after = pos_ + 1 + name.size();
        return after >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[after]));
    }

    std::string readCommandName() {
        // At a backslash: letters, or one other character.
        ++pos_;
        if (pos_ >= s_.size()) {
            throw Fail{};
        }
        // A name of letters runs as far as it can: \alpha1 gives "alpha" and leaves the 1 unread,
        // while \,x gives "," and leaves the x.
        const std::size_t start = pos_;
        if (std::isalpha(static_cast<unsigned char>(s_[pos_]))) {
            while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) {
                ++pos_;
            }
        } else {
            ++pos_;
        }
        return std::string(s_.substr(start, pos_ - start));
    }

    // Reads atoms with their scripts until the ending that stop asks for. An ending that belongs
    // to another kind of row fails here, so "{a \right)" is rejected instead of closing the wrong
    // group. A row may be empty: "{}" gives a node without kids.
    TexNode parseRow(Stop stop) {
        if (++depth_ > kMaxDepth) {
            throw Fail{};
        }
        TexNode row;
        while (true) {
            skipBlanks();
            if (pos_ >= s_.size()) {
                // A group still open at the end of the input is an error. A cell may return here
                // because environment() makes that check itself.
                if (stop != Stop::end && stop != Stop::cell) {
                    throw Fail{};
                }
                break;
            }
            const char c = s_[pos_];
            if (c == '}') {
                if (stop == Stop::brace) {
                    ++pos_;
                    break;
                }
                if (stop == Stop::cell) {
                    break;
                }
                throw Fail{};
            }
            // Only while reading a bracket row is ']' an ending; elsewhere it falls through to
            // charAtom as a closing delimiter.
            if (c == ']' && stop == Stop::bracket) {
                ++pos_;
                break;
            }
            if (atCommand("right")) {
                if (stop == Stop::right) {
                    break;
                }
                throw Fail{};
            }
            // The separator stays unread because environment() needs it to choose between the next
            // cell, the next row and the end of the matrix.
            if (stop == Stop::cell && (c == '&' || atCommand("\\") || atCommand("end"))) {
                break;
            }
            if (c == '&' || (c == '\\' && s_.compare(pos_, 2, "\\\\") == 0)) {
                throw Fail{};  // cells outside a matrix
            }
            if (c == '^' || c == '_') {
                // A script with nothing before it hangs on an empty base.
                TexNode empty;
                row.kids.push_back(withScripts(std::move(empty)));
                continue;
            }
            TexNode atom = parseAtom();
            // Blanks between an atom and its script are skipped, so "x ^2" reads like "x^2".
            skipBlanks();
            if (pos_ < s_.size() && (s_[pos_] == '^' || s_[pos_] == '_' || s_[pos_] == '\'')) {
                atom = withScripts(std::move(atom));
            }
            // Drops the wrapper around a single item, so "{x}" adds x itself to the row. A bold
            // wrapper is kept. Scripts were attached above, so in "{x}^2" the group is already the
            // base and is not unwrapped.
            if (atom.kind == TexKind::row && atom.kids.size() == 1 && !atom.bold) {
                row.kids.push_back(std::move(atom.kids.front()));
            } else {
                row.kids.push_back(std::move(atom));
            }
        }
        // Reached only on a normal return. A Fail skips it, which does no harm because the whole
        // parser is then dropped.
        --depth_;
        return row;
    }

    // Builds a scripts node with fixed places: kids[0] is the base, kids[1] the subscript and
    // kids[2] the superscript, with hasSub and hasSup telling which are filled. Because the places
    // are fixed, "x_1^2" and "x^2_1" give the same tree.
    TexNode withScripts(TexNode base) {
        TexNode node;
        node.kind = TexKind::scripts;
        // Copied up from the base so that the scripts node of \sum or \lim carries the operator's
        // placement itself.
        node.limits = base.limits;
        node.kids.resize(3);
        std::string primes;
        while (pos_ < s_.size() && s_[pos_] == '\'') {
            primes += "′";
            ++pos_;
        }
        // Primes count as a superscript and share one leaf, so "f''" gets a single superscript of
        // two prime marks.
        if (!primes.empty()) {
            node.hasSup = true;
            node.kids[2] = leaf(TexKind::ord, primes);
        }
        for (int i = 0; i < 2; ++i) {
            skipBlanks();
            if (pos_ >= s_.size() || (s_[pos_] != '^' && s_[pos_] != '_')) {
                break;
            }
            const bool sup = s_[pos_] == '^';
            ++pos_;
            // A superscript after primes is still allowed while primes is not empty. In "x'^2" the
            // test passes and the two are joined, whereas "x^2^3" finds hasSup set with no primes
            // and fails.
            if ((sup && node.hasSup && primes.empty()) || (!sup && node.hasSub)) {
                throw Fail{};  // a double script
            }
            TexNode arg = parseArgument();
            if (sup) {
                if (!primes.empty()) {
                    // Puts the primes in front of the written superscript in one group, so "x'^2"
                    // has a superscript holding the prime and then the 2. Clearing primes
                    // afterwards makes a further '^' count as a double script.
                    TexNode both;
                    both.kids.push_back(std::move(node.kids[2]));
                    both.kids.push_back(std::move(arg));
                    arg = std::move(both);
                    primes.clear();
                }
                node.hasSup = true;
                node.kids[2] = std::move(arg);
            } else {
                node.hasSub = true;
                node.kids[1] = std::move(arg);
            }
        }
        node.kids[0] = std::move(base);
        return node;
    }

    // Reads what a script or a command such as \frac applies to: a brace group, one command with
    // its own arguments, or one character. An argument must be present, so "x^" at the end of the
    // input and "x^}" both fail.
    TexNode parseArgument() {
        skipBlanks();
        if (pos_ >= s_.size()) {
            throw Fail{};
        }
        if (s_[pos_] == '{') {
            ++pos_;
            return parseRow(Stop::brace);
        }
        if (s_[pos_] == '}' || s_[pos_] == '^' || s_[pos_] == '_' || s_[pos_] == '&') {
            throw Fail{};
        }
        if (s_[pos_] == '\\') {
            return parseAtom();
        }
        // One character (digits one at a time, as TeX reads "x^23").
        return charAtom(readChar(), /*single=*/true);
    }

    // Takes one whole UTF-8 character, judging its length by the lead byte: below 0x80 it is one
    // byte, from 0xE0 three and from 0xF0 four, else two. The caller must make sure that a
    // character is left.
    std::string readChar() {
        const unsigned char lead = static_cast<unsigned char>(s_[pos_]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Keeps the cursor from passing the end when the last character is cut short.
        len = std::min(len, s_.size() - pos_);
        std::string out(s_.substr(pos_, len));
        pos_ += len;
        return out;
    }

    // Classifies a character that readChar has already consumed. ASCII letters become italic,
    // operators and brackets get the kind that their spacing depends on, and '-' and '*' are
    // replaced by their math signs. Characters with a syntactic meaning fail, and the rest are
    // ordinary symbols.
    TexNode charAtom(const std::string& ch, bool single) {
        // A multi-byte character gets 0, which keeps it out of the ASCII tests and sends it to the
        // default case as an ordinary symbol.
        const char c = ch.size() == 1 ? ch[0] : 0;
        if (c != 0 && std::isdigit(static_cast<unsigned char>(c))) {
            std::string digits = ch;
            // Outside an argument, digits are gathered into one number. A point joins only if a
            // digit follows: "3.14" is one number, while "3." gives the number 3 and a separate
            // point.
            while (!single && pos_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[pos_])) ||
                    (s_[pos_] == '.' && pos_ + 1 < s_.size() &&
                     std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))))) {
                digits += s_[pos_++];
            }
            return leaf(TexKind::number, digits);
        }
        if (c != 0 && std::isalpha(static_cast<unsigned char>(c))) {
            TexNode n = leaf(TexKind::ord, ch);
            n.italic = true;
            return n;
        }
        switch (c) {
            case '+':
                return leaf(TexKind::bin, "+");
            case '-':
                return leaf(TexKind::bin, "−");
            case '*':
                return leaf(TexKind::bin, "∗");
            case '=':
            case '<':
            case '>':
            case ':':
                return leaf(TexKind::rel, ch);
            case '(':
            case '[':
                return leaf(TexKind::open, ch);
            case ')':
            case ']':
                return leaf(TexKind::close, ch);
            case ',':
            case ';':
                return leaf(TexKind::punct, ch);
            case '{':
            case '}':
            case '\\':
            case '$':
            case '#':
            case '%':
                throw Fail{};
            default:
                return leaf(TexKind::ord, ch);
        }
    }

    // Wraps the argument in a group and applies the style to the whole subtree, since each leaf
    // holds its own flags. \mathbf and \boldsymbol add bold and leave italic as it was; the other
    // names that reach here only clear the italic that charAtom gave to letters.
    TexNode styled(const std::string& name) {
        TexNode arg = parseArgument();
        if (name == "mathbf" || name == "boldsymbol") {
            TexNode group;
            group.bold = true;
            group.kids.push_back(std::move(arg));
            markBold(group);
            return group;
        }
        TexNode group;
        group.kids.push_back(std::move(arg));
        markUpright(group);
        return group;
    }

    static void markBold(TexNode& n) {
        n.bold = true;
        for (auto& k : n.kids) {
            markBold(k);
        }
    }
    static void markUpright(TexNode& n) {
        n.italic = false;
        for (auto& k : n.kids) {
            markUpright(k);
        }
    }

    // Reads a brace group as raw text, so its blanks are kept, unlike in a row. Inner braces are
    // counted to find the matching end but are not copied: "{a{b}c}" gives "abc". A missing
    // closing brace fails.
    TexNode textArgument() {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '{') {
            throw Fail{};
        }
        ++pos_;
        std::string out;
        int braces = 0;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '{') {
                ++braces;
            } else if (c == '}') {
                if (braces == 0) {
                    return leaf(TexKind::text, out);
                }
                --braces;
            } else {
                out += c;
            }
        }
        throw Fail{};
    }

    // Reads the delimiter after \left or \right and returns the text to draw. Braces need a
    // backslash here, since a bare one would open or close a group. A '.' is accepted as TeX's
    // null delimiter, which lets a pair have one visible side.
    std::string delimiter() {
        skipBlanks();
        if (pos_ >= s_.size()) {
            throw Fail{};
        }
        if (s_[pos_] == '\\') {
            const std::string name = readCommandName();
            if (name == "{" || name == "}") {
                return name;
            }
            if (name == "|" || name == "Vert") {
                return "‖";
            }
            if (name == "vert") {
                return "|";
            }
            static const std::map<std::string, std::string, std::less<>> named{
                {"langle", "⟨"}, {"rangle", "⟩"}, {"lfloor", "⌊"},
                {"rfloor", "⌋"}, {"lceil", "⌈"},  {"rceil", "⌉"}};
            const auto it = named.find(name);
            if (it == named.end()) {
                throw Fail{};
            }
            return it->second;
        }
        const char c = s_[pos_++];
        switch (c) {
            case '(':
            case ')':
            case '[':
            case ']':
            case '|':
            case '/':
                return std::string(1, c);
            case '.':
                return "";
            default:
                throw Fail{};
        }
    }

    // Reads from the name after \begin up to the matching \end and returns a matrix node, fenced
    // if the environment has delimiters. Each turn of the loop reads one cell and then its
    // separator; an \end with a different name fails.
    TexNode environment() {
        skipBlanks();
        const TexNode nameNode = textArgument();
        const std::string& name = nameNode.text;
        static const std::map<std::string, std::pair<const char*, const char*>, std::less<>> envs{
            {"matrix", {"", ""}},    {"pmatrix", {"(", ")"}}, {"bmatrix", {"[", "]"}},
            {"Bmatrix", {"{", "}"}}, {"vmatrix", {"|", "|"}}, {"Vmatrix", {"‖", "‖"}},
            {"cases", {"{", ""}},    {"aligned", {"", ""}},
        };
        const auto env = envs.find(name);
        if (env == envs.end()) {
            throw Fail{};
        }
        std::vector<std::vector<TexNode>> rows(1);
        while (true) {
            rows.back().push_back(parseRow(Stop::cell));
            if (pos_ >= s_.size()) {
                throw Fail{};
            }
            if (s_[pos_] == '&') {
                ++pos_;
            } else if (atCommand("\\")) {
                pos_ += 2;
                rows.emplace_back();
            } else if (atCommand("end")) {
                readCommandName();
                if (textArgument().text != name) {
                    throw Fail{};
                }
                break;
            } else {
                throw Fail{};
            }
        }
        // A trailing "\\" leaves one empty cell behind.
        if (rows.size() > 1 && rows.back().size() == 1 && rows.back().front().kids.empty()) {
            // Without this, a row break before \end would add a blank row. A single empty row is
            // kept, because rows must not become empty.
            rows.pop_back();
        }
        TexNode matrix;
        matrix.kind = TexKind::matrix;
        for (const auto& r : rows) {
            matrix.columns = std::max(matrix.columns, static_cast<int>(r.size()));
        }
        // The product counts the padding cells too and is checked before any are made: 20 by 20
        // gives 400 and passes, 21 by 20 gives 420 and fails.
        if (rows.size() * static_cast<std::size_t>(matrix.columns) > 400) {
            throw Fail{};  // "small" matrices only
        }
        for (auto& r : rows) {
            // Short rows are padded with empty cells, so kids is a full grid stored row by row and
            // the cell at row r, column c is kids[r * columns + c].
            r.resize(static_cast<std::size_t>(matrix.columns));
            for (auto& cell : r) {
                matrix.kids.push_back(std::move(cell));
            }
        }
        matrix.limits = name == "cases" || name == "aligned";  // cells start-aligned
        // Only an environment with a delimiter on at least one side gets a fenced node around its
        // matrix.
        if (*env->second.first == 0 && *env->second.second == 0) {
            return matrix;
        }
        TexNode fenced;
        fenced.kind = TexKind::fenced;
        fenced.left = env->second.first;
        fenced.right = env->second.second;
        fenced.kids.push_back(std::move(matrix));
        return fenced;
    }

    // Reads a command name and the arguments that belong to it. The tables come first, then the
    // structural commands, and a name that matches none of them fails the whole formula instead of
    // being shown as text.
    TexNode command() {
        const std::string name = readCommandName();
        if (const auto it = symbols().find(name); it != symbols().end()) {
            return leaf(it->second.kind, it->second.text);
        }
        if (const auto it = bigOps().find(name); it != bigOps().end()) {
            TexNode n = leaf(TexKind::op, it->second.text);
            n.largeOp = true;
            n.limits = it->second.limits;
            return n;
        }
        bool limits = false;
        if (isNamedFunction(name, limits)) {
            // A named function is drawn from its own name and, unlike the operators above, does
            // not set largeOp.
            TexNode n = leaf(TexKind::op, name);
            n.limits = limits;
            return n;
        }
        if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "binom") {
            TexNode n;
            n.kind = TexKind::frac;
            // The numerator is read first and becomes kids[0]. As an unbraced argument is one
            // character, \frac12 is 1 over 2.
            n.kids.push_back(parseArgument());
            n.kids.push_back(parseArgument());
            if (name == "binom") {
                n.largeOp = true;  // no bar
                TexNode fenced;
                fenced.kind = TexKind::fenced;
                fenced.left = "(";
                fenced.right = ")";
                fenced.kids.push_back(std::move(n));
                return fenced;
            }
            return n;
        }
        if (name == "sqrt") {
            TexNode n;
            n.kind = TexKind::sqrt;
            skipBlanks();
            std::optional<TexNode> index;
            if (pos_ < s_.size() && s_[pos_] == '[') {
                ++pos_;
                index = parseRow(Stop::bracket);
            }
            // The optional index comes first in the source but is stored last: \sqrt[3]{x} has x
            // in kids[0] and 3 in kids[1], and a plain root has one kid.
            n.kids.push_back(parseArgument());
            if (index) {
                n.kids.push_back(std::move(*index));
            }
            return n;
        }
        if (name == "left") {
            TexNode n;
            n.kind = TexKind::fenced;
            n.left = delimiter();
            // This call returns only when the cursor stands at \right, which is why the next line
            // can read a command name without checking it. An inner \left takes its own \right, so
            // nested pairs match.
            n.kids.push_back(parseRow(Stop::right));
            readCommandName();  // \right
            n.right = delimiter();
            return n;
        }
        if (name == "text" || name == "textrm" || name == "mbox" || name == "operatorname") {
            TexNode t = textArgument();
            if (name == "operatorname") {
                // \operatorname differs from \text only in its kind, so its name is treated as an
                // operator.
                t.kind = TexKind::op;
            }
            return t;
        }
        if (name == "mathrm" || name == "mathbf" || name == "boldsymbol" || name == "mathit" ||
            name == "mathsf" || name == "mathtt" || name == "displaystyle" || name == "textstyle") {
            if (name == "displaystyle" || name == "textstyle") {
                return TexNode{};  // style switches are ignored
            }
            // Letters are already italic from charAtom, so the argument can be returned unchanged.
            if (name == "mathit") {
                return parseArgument();
            }
            return styled(name);
        }
        // Spaces are given in em. The negative width of \! pulls its neighbours together.
        if (name == "," || name == ":" || name == ">" || name == "thinspace") {
            return spaceOf(0.17);
        }
        if (name == ";") {
            return spaceOf(0.28);
        }
        if (name == "!") {
            return spaceOf(-0.17);
        }
        if (name == " " || name == "quad") {
            return spaceOf(name == " " ? 0.33 : 1.0);
        }
        if (name == "qquad") {
            return spaceOf(2.0);
        }
        if (name == "begin") {
            return environment();
        }
        if (name == "limits" || name == "nolimits") {
            return TexNode{};
        }
        throw Fail{};
    }

    static TexNode spaceOf(double em) {
        TexNode n;
        n.kind = TexKind::space;
        n.space = em;
        return n;
    }

    // Reads one unit of a row: a brace group, a command with its arguments, or a character or
    // number. The cursor must stand on a character, which both callers check first.
    TexNode parseAtom() {
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            return parseRow(Stop::brace);
        }
        if (c == '\\') {
            return command();
        }
        return charAtom(readChar(), /*single=*/false);
    }

    std::string_view s_;
    // Byte offset of the next unread character, not a count of characters.
    std::size_t pos_ = 0;
    // Number of parseRow calls now open, held against kMaxDepth.
    int depth_ = 0;
};

}  // namespace

// Gives a tree only if the entire source parses. Empty input and input over 4000 bytes are refused
// before parsing, but a source of blanks alone passes and gives a row without kids. Only Fail is
// caught, so other exceptions, such as a failed allocation, reach the caller.
std::optional<TexNode> parseTex(std::string_view source) {
    if (source.empty() || source.size() > 4000) {
        return std::nullopt;
    }
    try {
        return Parser(source).parseAll();
    } catch (const Fail&) {
        return std::nullopt;
    }
}

}  // namespace kestrova::design
