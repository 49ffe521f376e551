// Line-level answers of the calculator: candidates, variables, equations and conversions.
//
// A line is scanned and tokenized once. Each candidate (the line from a word after a separator
// to its end) is a range of those tokens; the checks that are the same for every candidate (how
// the line ends, its conversion target, the right side of an equation) are made once, and a
// candidate is only parsed when nothing cheaper already rules it out. Parsing shares one work
// budget per line and at most kMaxCandidates candidates (those nearest the caret) are tried, so
// the cost follows the line's length even for text written to defeat the checks.
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "document/formulas/formula_value.h"
#include "document/formulas/inline_calculator_engine.h"
#include "document/formulas/inline_calculator_internal.h"
#include "document/formulas/inline_calculator_tokens.h"

namespace kestrova::calculator {

namespace {

// Candidates further from the caret than this many are not tried (a line of thousands of words).
constexpr std::size_t kMaxCandidates = 4096;
// Parse steps one line may take: a floor for short lines plus a share per byte.
constexpr std::int64_t kBaseWorkSteps = 200000;
constexpr std::int64_t kWorkStepsPerByte = 16;

const Pattern& assignmentPattern() {
    static const Pattern p("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.+)$");
    return p;
}
const Pattern& conversionPattern() {
    static const Pattern p("^\\s*(.+?)\\s+(?:in|to)\\s+([A-Za-z$€£¥][A-Za-z0-9$€£¥/]*)\\s*$", true);
    return p;
}
const Pattern& repeatedE() {
    static const Pattern p("^[eE](?:\\s+[eE])+$");
    return p;
}
const Pattern& endsWell() {
    static const Pattern p("[0-9A-Za-z_)\\]%π]$");
    return p;
}
const Pattern& bareNumber() {
    static const Pattern p("^[+-]?(?:\\d+(?:\\.\\d+)?|\\.\\d+)\\s*%?$");
    return p;
}
const Pattern& lastWord() {
    static const Pattern p("(\\S+)$");
    return p;
}
const Pattern& bareName() {
    static const Pattern p("^[a-z_][a-z0-9_]*$");
    return p;
}

bool isKnownFunction(std::string_view name) {
    static const std::set<std::string, std::less<>> names = {
        "sin", "cos",   "tan",  "asin",  "acos", "atan", "sinh", "cosh",  "tanh", "sqrt", "cbrt",
        "abs", "floor", "ceil", "round", "exp",  "ln",   "log",  "log10", "pow",  "min",  "max"};
    return names.contains(name);
}

bool isSeparator(char32_t c) {
    return formulas::isTrimSpace(c) || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
           c == '(' || c == '[' || c == '{' || c == '"' || c == '\'';
}

bool isNameStart(char c) {
    return g_ascii_isalpha(c) || c == '_';
}
bool isNameChar(char c) {
    return g_ascii_isalnum(c) || c == '_';
}

// The text without its trailing white space (valid UTF-8 expected).
std::string_view trimEnd(std::string_view text) {
    std::size_t keep = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const char* next = g_utf8_find_next_char(p, end);
        if (!next) {
            next = end;
        }
        if (!formulas::isTrimSpace(g_utf8_get_char(p))) {
            keep = static_cast<std::size_t>(next - begin);
        }
        p = next;
    }
    return text.substr(0, keep);
}

// Where each candidate starts in `line` (trimmed at its end), longest candidate first.
std::vector<std::size_t> candidateStarts(std::string_view line) {
    std::vector<std::size_t> out;
    if (line.empty()) {
        return out;
    }
    const auto skipSpace = [&](std::size_t at) {
        while (at < line.size()) {
            const char* p = line.data() + at;
            if (!formulas::isTrimSpace(g_utf8_get_char(p))) {
                break;
            }
            at = static_cast<std::size_t>(g_utf8_next_char(p) - line.data());
        }
        return at;
    };
    const auto add = [&](std::size_t start) {
        start = skipSpace(start);
        if (start < line.size()) {
            out.push_back(start);
        }
    };
    add(0);
    bool previousSeparator = false;
    for (std::size_t at = 0; at < line.size();) {
        const char* p = line.data() + at;
        const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(p) - line.data());
        const bool separator = isSeparator(g_utf8_get_char(p));
        if (at != 0 && previousSeparator && !separator) {
            add(at);
        }
        previousSeparator = separator;
        at = next;
    }
    return out;
}

// One line, tokenized once, with what every candidate shares.
class LineScan {
  public:
    LineScan(std::string_view line, const CalculatorVariables& vars,
             const InlineCalculatorSettings& settings)
        : line_(line),
          vars_(vars),
          settings_(settings),
          tokens_(tokenizeCalculatorText(line)),
          budget_{kBaseWorkSteps + kWorkStepsPerByte * static_cast<std::int64_t>(line.size())} {
        nextInvalid_.assign(tokens_.size() + 1, tokens_.size());
        for (std::size_t i = tokens_.size(); i-- > 0;) {
            nextInvalid_[i] = tokens_[i].type == CalcTokenType::invalid ? i : nextInvalid_[i + 1];
        }
        nesting_.assign(tokens_.size() + 1, 0);
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const CalcTokenType t = tokens_[i].type;
            nesting_[i + 1] = nesting_[i] + (t == CalcTokenType::lParen   ? 1
                                             : t == CalcTokenType::rParen ? -1
                                                                          : 0);
        }
        endsWell_ = endsWell().match(line).has_value();
        lastEquals_ = line.rfind('=');
        if (lastEquals_ != std::string_view::npos) {
            previousEquals_ =
                lastEquals_ == 0 ? std::string_view::npos : line.rfind('=', lastEquals_ - 1);
            equalsToken_ = tokenAt(lastEquals_);
            right_ = formulas::trimText(line.substr(lastEquals_ + 1));
        }
        if (const auto groups = conversionPattern().match(line)) {
            conversionTarget_ = formulas::trimText((*groups)[2]);
            conversionSourceEnd_ = conversionPattern().groupEnd(line, 1).value_or(0);
            currencyTarget_ = settings.enableCurrencyConversion &&
                              InlineCalculatorEngine::resolveCurrency(conversionTarget_);
            // A unit converts to itself exactly when it is known.
            unitTarget_ =
                settings.enableUnitConversion &&
                InlineCalculatorEngine::convertUnits(conversionTarget_, conversionTarget_, 0);
            if (currencyTarget_ || unitTarget_) {
                prepareCommonSplit();
            }
        }
    }

    std::optional<InlineCalculatorResult> run() {
        std::vector<std::size_t> starts = candidateStarts(line_);
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        const std::size_t first =
            starts.size() > kMaxCandidates ? starts.size() - kMaxCandidates : 0;
        for (std::size_t i = first; i < starts.size(); ++i) {
            if (budget_.spent()) {
                return std::nullopt;
            }
            if (auto outcome = tryCandidate(starts[i])) {
                return *outcome;
            }
        }
        return std::nullopt;
    }

  private:
    // None: go on with the next candidate; a value: the line's outcome (an answer or none).
    using Outcome = std::optional<std::optional<InlineCalculatorResult>>;

    std::size_t tokenAt(std::size_t offset) const {
        return static_cast<std::size_t>(
            std::lower_bound(tokens_.begin(), tokens_.end(), offset,
                             [](const CalcToken& t, std::size_t at) { return t.begin < at; }) -
            tokens_.begin());
    }
    bool clean(std::size_t first, std::size_t last) const { return nextInvalid_[first] >= last; }

    // Whether parentheses in [first, last) nest deeper than the parser allows, which fails any
    // parse of the range however it is read; known before the parse so the parse is not made.
    // Ranges end at a few fixed places, so the deepest point after each start is kept per end.
    bool tooDeep(std::size_t first, std::size_t last) {
        std::vector<int>& deepest = deepestBefore_[last];
        if (deepest.empty()) {
            deepest.assign(last + 1, nesting_[last]);
            for (std::size_t i = last; i-- > 0;) {
                deepest[i] = std::max(deepest[i + 1], nesting_[i + 1]);
            }
        }
        return deepest[first] - nesting_[first] > kMaxCalculatorNesting;
    }
    std::span<const CalcToken> range(std::size_t first, std::size_t last) const {
        return std::span<const CalcToken>(tokens_).subspan(first, last - first);
    }
    // Conversions read their amount in degrees whatever the setting.
    std::optional<double> evaluateRange(std::size_t first, std::size_t last,
                                        const CalculatorVariables& vars, bool degrees = false) {
        if (!clean(first, last) || tooDeep(first, last)) {
            return std::nullopt;  // a character the language has no use for, or a wall of "("
        }
        return evaluateCalculatorTokens(
            line_, range(first, last), vars,
            degrees ? InlineCalculatorAngleMode::degrees : settings_.angleMode, budget_);
    }

    Outcome tryCandidate(std::size_t start) {
        const std::string_view candidate = line_.substr(start);
        if (isEOnly(start)) {
            return std::nullopt;
        }
        if (currencyTarget_ && start < conversionSourceEnd_) {
            if (auto r = conversion(start, true)) {
                return Outcome(std::move(r));
            }
        }
        if (unitTarget_ && start < conversionSourceEnd_) {
            if (auto r = conversion(start, false)) {
                return Outcome(std::move(r));
            }
        }
        if (isAssignment(candidate)) {
            return Outcome(std::optional<InlineCalculatorResult>());
        }
        const std::size_t first = tokenAt(start);
        if (lastEquals_ == std::string_view::npos || start > lastEquals_) {
            if (!endsWell_) {
                return std::nullopt;
            }
            const auto value = evaluateRange(first, tokens_.size(), vars_);
            if (!value || isBareValue(candidate)) {
                return std::nullopt;
            }
            const std::string v = formatCalculatorNumber(*value);
            const std::string text(candidate);
            return Outcome(InlineCalculatorResult{" = " + v, v, text, "expr:" + text + "->" + v});
        }
        if (previousEquals_ != std::string_view::npos && start <= previousEquals_) {
            return std::nullopt;  // two signs
        }
        if (!right_.empty()) {
            if (auto r = solve(start, first, candidate)) {
                return Outcome(std::move(r));
            }
            return std::nullopt;
        }
        const std::string leftText = formulas::trimText(line_.substr(start, lastEquals_ - start));
        if (!leftText.empty() && isNameStart(leftText[0])) {
            budget_.steps -= static_cast<std::int64_t>(leftText.size());
            const std::string lowered = lowerAscii(leftText);
            if (lowered == "e" || repeatedE().match(leftText) ||
                (bareName().match(lowered) && vars_.contains(lowered))) {
                return Outcome(std::optional<InlineCalculatorResult>());
            }
        }
        const auto value = evaluateRange(first, equalsToken_, vars_);
        if (!value) {
            return std::nullopt;
        }
        const std::string v = formatCalculatorNumber(*value);
        return Outcome(
            InlineCalculatorResult{v, v, std::string(candidate), "expr:" + leftText + "=" + v});
    }

    // Whether the candidate is "e" or "e e ..." (Euler's number alone is no answer). The first
    // two bytes settle almost every candidate; once one matches, every later candidate (a part
    // of it) matches too.
    bool isEOnly(std::size_t start) {
        if (eOnlyFrom_ && start >= *eOnlyFrom_) {
            return true;
        }
        const std::string_view candidate = line_.substr(start);
        if (candidate[0] != 'e' && candidate[0] != 'E') {
            return false;
        }
        if (candidate.size() > 1 && isNameChar(candidate[1])) {
            return false;
        }
        budget_.steps -= static_cast<std::int64_t>(candidate.size());
        if (candidate.size() == 1 || repeatedE().match(candidate)) {
            eOnlyFrom_ = start;
            return true;
        }
        return false;
    }

    // "name = ..." at the candidate's start: an assignment ends the line's answers. Only
    // candidates that start with a name followed by "=" go to the pattern.
    bool isAssignment(std::string_view candidate) {
        if (candidate.empty() || !isNameStart(candidate[0])) {
            return false;
        }
        std::size_t at = 1;
        while (at < candidate.size() && isNameChar(candidate[at])) {
            ++at;
        }
        while (at < candidate.size() &&
               formulas::isTrimSpace(g_utf8_get_char(candidate.data() + at))) {
            at = static_cast<std::size_t>(g_utf8_next_char(candidate.data() + at) -
                                          candidate.data());
        }
        if (at >= candidate.size() || candidate[at] != '=') {
            return false;
        }
        budget_.steps -= static_cast<std::int64_t>(candidate.size());
        return assignmentPattern().match(candidate).has_value();
    }

    // A lone number or a variable's own name is no answer.
    bool isBareValue(std::string_view candidate) {
        budget_.steps -= static_cast<std::int64_t>(candidate.size());
        const std::string trimmed = formulas::trimText(candidate);
        const std::string lowered = lowerAscii(trimmed);
        return bareNumber().match(trimmed) ||
               (bareName().match(lowered) && vars_.contains(lowered));
    }

    // Whether the amount of a conversion could start at `start`: its first token must be able
    // to begin an expression. An amount cut inside its first word (its unit written on, "5km")
    // only happens when the source is one word, which is then checked in full.
    bool amountMayStartAt(std::size_t start) const {
        std::size_t at = start;
        const char* p = line_.data() + at;
        const char32_t c = g_utf8_get_char(p);
        if (c == U'$' || c == U'€' || c == U'£' || c == U'¥') {
            return true;  // the symbol's own path; rare enough to check in full
        }
        const std::size_t k = tokenAt(at);
        if (k >= tokens_.size()) {
            return false;
        }
        const std::string_view source = line_.substr(start, conversionSourceEnd_ - start);
        if (source.find_first_of(" \t") == std::string_view::npos) {
            return true;
        }
        const CalcToken& token = tokens_[k];
        switch (token.type) {
            case CalcTokenType::number:
            case CalcTokenType::plus:
            case CalcTokenType::minus:
            case CalcTokenType::lParen:
                return true;
            case CalcTokenType::identifier: {
                if (k + 1 < tokens_.size() && tokens_[k + 1].type == CalcTokenType::lParen) {
                    return true;
                }
                std::string name =
                    lowerAscii(std::string(line_.substr(token.begin, token.end - token.begin)));
                if (name.rfind("\xCF\x80", 0) == 0) {
                    name = "pi" + name.substr(2);
                }
                return name == "pi" || name == "tau" || name == "e" || vars_.contains(name);
            }
            default:
                return false;
        }
    }

    // The unit of every source of more than one word: the split depends only on its last word.
    void prepareCommonSplit() {
        const std::string source(line_.substr(0, conversionSourceEnd_));
        const auto word = lastWord().match(source);
        if (!word) {
            return;
        }
        lastWordStart_ = conversionSourceEnd_ - (*word)[1].size();
        // Any word in front splits the same way as this one.
        const auto split = InlineCalculatorEngine::splitAmountAndUnit("0 " + (*word)[1]);
        if (!split) {
            return;
        }
        commonUnit_ = split->second;
        const std::size_t amountEnd = conversionSourceEnd_ - commonUnit_->size();
        const std::size_t k = tokenAt(amountEnd);
        if (k == tokens_.size() || tokens_[k].begin == amountEnd) {
            amountToken_ = k;  // the amount ends between two tokens of the line
        }
    }

    std::optional<InlineCalculatorResult> conversion(std::size_t start, bool currency) {
        if (!amountMayStartAt(start)) {
            return std::nullopt;
        }
        std::string unit;
        std::optional<double> amount;
        const char32_t c = g_utf8_get_char(line_.data() + start);
        const bool symbol = c == U'$' || c == U'€' || c == U'£' || c == U'¥';
        if (!symbol && start < lastWordStart_ && commonUnit_ && amountToken_) {
            unit = *commonUnit_;
            amount = evaluateRange(tokenAt(start), *amountToken_, vars_, true);
        } else {
            budget_.steps -= 4 * static_cast<std::int64_t>(conversionSourceEnd_ - start);
            const std::string source =
                formulas::trimText(line_.substr(start, conversionSourceEnd_ - start));
            auto split = InlineCalculatorEngine::splitAmountAndUnit(source);
            if (!split) {
                return std::nullopt;
            }
            unit = std::move(split->second);
            amount = InlineCalculatorEngine::evaluateExpression(split->first, vars_,
                                                                InlineCalculatorAngleMode::degrees);
        }
        std::string valueText;
        if (currency) {
            const auto to = InlineCalculatorEngine::resolveCurrency(conversionTarget_);
            const auto from = InlineCalculatorEngine::resolveCurrency(unit);
            if (!to || !from || !amount) {
                return std::nullopt;
            }
            valueText = formatConvertedAmount(
                            *InlineCalculatorEngine::convertCurrency(*from, *to, *amount)) +
                        " " + *to;
        } else {
            if (!amount) {
                return std::nullopt;
            }
            const auto converted =
                InlineCalculatorEngine::convertUnits(unit, conversionTarget_, *amount);
            if (!converted) {
                return std::nullopt;
            }
            valueText = formatConvertedAmount(converted->first, isInchUnit(conversionTarget_)
                                                                    ? std::optional<int>(3)
                                                                    : std::nullopt) +
                        " " + converted->second;
        }
        const std::string candidate(line_.substr(start));
        return InlineCalculatorResult{
            " = " + valueText, valueText, candidate,
            std::string(currency ? "fx:" : "unit:") + candidate + "->" + valueText};
    }

    std::optional<InlineCalculatorResult> solve(std::size_t start, std::size_t first,
                                                std::string_view candidate);

    std::string_view line_;
    const CalculatorVariables& vars_;
    const InlineCalculatorSettings& settings_;
    std::vector<CalcToken> tokens_;
    std::vector<std::size_t> nextInvalid_;
    std::vector<int> nesting_;  // open parentheses before each token
    std::map<std::size_t, std::vector<int>> deepestBefore_;
    std::optional<std::size_t> eOnlyFrom_;  // candidates from here on are all "e e ..."
    CalcWorkBudget budget_;
    bool endsWell_ = false;
    std::size_t lastEquals_ = std::string_view::npos;
    std::size_t previousEquals_ = std::string_view::npos;
    std::size_t equalsToken_ = 0;
    std::string right_;
    std::string conversionTarget_;
    std::size_t conversionSourceEnd_ = 0;
    std::size_t lastWordStart_ = 0;
    std::optional<std::string> commonUnit_;
    std::optional<std::size_t> amountToken_;
    bool currencyTarget_ = false;
    bool unitTarget_ = false;
    // Names after each candidate start, for equations: built on first use.
    struct NameMatch {
        std::size_t begin;
        std::string lowered;
    };
    std::optional<std::vector<NameMatch>> names_;
    std::vector<std::size_t> unknownsFrom_;  // distinct unknown names from match i on
    std::vector<std::size_t> nextUnknown_;   // index of the first unknown name from match i on
    void collectNames();
};

void LineScan::collectNames() {
    names_.emplace();
    for (std::size_t at = 0; at < line_.size();) {
        if (!isNameStart(line_[at])) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < line_.size() && isNameChar(line_[end])) {
            ++end;
        }
        names_->push_back({at, lowerAscii(std::string(line_.substr(at, end - at)))});
        at = end;
    }
    const auto unknown = [&](const std::string& name) {
        return !isKnownFunction(name) && name != "pi" && name != "e" && name != "tau" &&
               !vars_.contains(name);
    };
    const std::size_t n = names_->size();
    unknownsFrom_.assign(n + 1, 0);
    nextUnknown_.assign(n + 1, n);
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = n; i-- > 0;) {
        const std::string& name = (*names_)[i].lowered;
        const bool isUnknown = unknown(name);
        if (isUnknown) {
            seen.insert(name);
        }
        unknownsFrom_[i] = seen.size();
        nextUnknown_[i] = isUnknown ? i : nextUnknown_[i + 1];
    }
}

std::optional<InlineCalculatorResult> LineScan::solve(std::size_t start, std::size_t first,
                                                      std::string_view candidate) {
    if (!names_) {
        collectNames();
    }
    const auto from = static_cast<std::size_t>(
        std::lower_bound(names_->begin(), names_->end(), start,
                         [](const NameMatch& m, std::size_t at) { return m.begin < at; }) -
        names_->begin());
    if (unknownsFrom_[from] != 1 || !clean(first, equalsToken_) ||
        !clean(equalsToken_ + 1, tokens_.size())) {
        return std::nullopt;
    }
    const std::string u = (*names_)[nextUnknown_[from]].lowered;
    CalculatorVariables scratch = vars_;
    auto f = [&](double x) {
        scratch[u] = x;
        const auto l = evaluateRange(first, equalsToken_, scratch);
        const auto r = evaluateRange(equalsToken_ + 1, tokens_.size(), scratch);
        return l && r ? *l - *r : NAN;
    };
    const auto root = InlineCalculatorEngine::solveForUnknown(f);
    if (budget_.spent() || !root || !std::isfinite(*root)) {
        return std::nullopt;  // a search cut short proves nothing
    }
    const std::string s = formatCalculatorNumber(InlineCalculatorEngine::snapToInteger(*root));
    const std::string left = formulas::trimText(line_.substr(start, lastEquals_ - start));
    return InlineCalculatorResult{" " + u + " = " + s, u + " = " + s, std::string(candidate),
                                  "eq:" + left + "=" + right_ + "->" + u + " = " + s};
}

}  // namespace

std::vector<std::string> InlineCalculatorEngine::candidateExpressions(std::string_view rawLine) {
    const std::string_view line = trimEnd(rawLine.substr(0, rawLine.find('\0')));
    std::vector<std::string> out;
    for (const std::size_t start : candidateStarts(line)) {
        out.emplace_back(line.substr(start));
    }
    return out;
}

CalculatorVariables InlineCalculatorEngine::collectVariables(
    const std::vector<std::string>& earlierLines, const InlineCalculatorSettings& settings) {
    CalculatorVariables vars;
    for (const std::string& raw : earlierLines) {
        // Every earlier line of the note comes here (200 000 after a long paste): one without an
        // equals sign cannot assign, and costs no validation or pattern match.
        if (raw.find('=') == std::string::npos) {
            continue;
        }
        if (!g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) {
            continue;
        }
        const auto groups = assignmentPattern().match(raw);
        if (!groups) {
            continue;
        }
        const std::string name = lowerAscii(formulas::trimText((*groups)[1]));
        const std::string expression = formulas::trimText((*groups)[2]);
        if (name.empty() || expression.empty()) {
            continue;
        }
        if (const auto value = evaluateExpression(expression, vars, settings.angleMode)) {
            vars[name] = *value;
        }
    }
    return vars;
}

std::optional<InlineCalculatorResult> InlineCalculatorEngine::evaluate(
    const std::vector<std::string>& earlierLines, std::string_view rawLine,
    const InlineCalculatorSettings& settings) {
    // Text from a paste may carry broken UTF-8; it is answered as if repaired, never rejected.
    gchar* valid = g_utf8_make_valid(rawLine.data(), static_cast<gssize>(rawLine.size()));
    const std::string repaired(valid);
    g_free(valid);
    const std::string_view line = trimEnd(repaired);
    if (line.empty()) {
        return std::nullopt;
    }
    const CalculatorVariables vars = collectVariables(earlierLines, settings);
    return LineScan(line, vars, settings).run();
}

}  // namespace kestrova::calculator
