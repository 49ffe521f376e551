// Line-level answers of the calculator: candidates, variables, equations and conversions.
#include <glib.h>

#include <cmath>
#include <memory>
#include <set>

#include "features/thought_editor/logic/formulas/formula_value.h"
#include "features/thought_editor/logic/formulas/inline_calculator_engine.h"

namespace kestrova::calculator {

namespace {

// A compiled pattern, built once; matching works on valid UTF-8 only (inputs are sanitised).
class Pattern {
  public:
    // The error argument is null, so a pattern that does not compile is not reported here. The
    // unique_ptr holds the one reference from g_regex_new and drops it through g_regex_unref.
    explicit Pattern(const char* pattern, bool caseless = false)
        : regex_(g_regex_new(pattern,
                             static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE |
                                                             (caseless ? G_REGEX_CASELESS : 0)),
                             static_cast<GRegexMatchFlags>(0), nullptr),
                 &g_regex_unref) {}

    // Groups 0..n of a match, or none.
    std::optional<std::vector<std::string>> match(std::string_view text) const {
        // The copy supplies the terminating NUL that the GLib call expects. The match info keeps
        // pointing into this string instead of copying it, so s must be declared before info and
        // outlive it.
        const std::string s(text);
        GMatchInfo* raw = nullptr;
        const bool found =
            g_regex_match(regex_.get(), s.c_str(), static_cast<GRegexMatchFlags>(0), &raw);
        // GLib fills in the match info even when nothing matched, so it is owned here before the
        // early return; otherwise each failed match would leak.
        const std::unique_ptr<GMatchInfo, decltype(&g_match_info_free)> info(raw,
                                                                             &g_match_info_free);
        if (!found) {
            return std::nullopt;
        }
        std::vector<std::string> groups;
        // Index 0 is the whole match and the capture groups follow. The patterns whose groups are
        // read have no optional groups, so callers may index 1 and 2 without checking the size.
        for (int i = 0; i < g_match_info_get_match_count(info.get()); ++i) {
            gchar* g = g_match_info_fetch(info.get(), i);
            groups.emplace_back(g ? g : "");
            g_free(g);
        }
        return groups;
    }

    // Collects the full text of each non-overlapping match from left to right, ignoring capture
    // groups; the result is empty when nothing matches. For "2*x + y", namePattern gives "x" and
    // "y".
    std::vector<std::string> findAll(std::string_view text) const {
        const std::string s(text);
        GMatchInfo* raw = nullptr;
        g_regex_match(regex_.get(), s.c_str(), static_cast<GRegexMatchFlags>(0), &raw);
        const std::unique_ptr<GMatchInfo, decltype(&g_match_info_free)> info(raw,
                                                                             &g_match_info_free);
        std::vector<std::string> out;
        // g_match_info_next moves the same info object on to the following match, and the loop
        // ends once that object no longer holds one.
        while (g_match_info_matches(info.get())) {
            gchar* g = g_match_info_fetch(info.get(), 0);
            out.emplace_back(g ? g : "");
            g_free(g);
            g_match_info_next(info.get(), nullptr);
        }
        return out;
    }

  private:
    std::unique_ptr<GRegex, decltype(&g_regex_unref)> regex_;
};

// Matches a single name before the first equals sign and at least one character after it. "x = 2 +
// 3" gives "x" and "2 + 3", while "x + 2 = 5" and "x =" do not match and are left to the equation
// and trailing-equals branches of evaluate.
const Pattern& assignmentPattern() {
    static const Pattern p("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.+)$");
    return p;
}
// The target must be one word at the very end, which settles where the text is cut. In "10 in to
// cm" the first "in" cannot be the keyword, because "to cm" is not one word, so the groups become
// "10 in" and "cm".
const Pattern& conversionPattern() {
    static const Pattern p("^\\s*(.+?)\\s+(?:in|to)\\s+([A-Za-z$€£¥][A-Za-z0-9$€£¥/]*)\\s*$", true);
    return p;
}
const Pattern& repeatedE() {
    static const Pattern p("^[eE](?:\\s+[eE])+$");
    return p;
}
// Tests the last character: a digit, letter, underscore, closing bracket, percent sign or π can
// end an expression. "2 +" fails, so a half-typed sum gets no answer.
const Pattern& endsWell() {
    static const Pattern p("[0-9A-Za-z_)\\]%π]$");
    return p;
}
// Accepts forms such as "12", "-3.5", ".5" and "50%". No space may follow the sign, so "- 4" is
// not a bare number.
const Pattern& bareNumber() {
    static const Pattern p("^[+-]?(?:\\d+(?:\\.\\d+)?|\\.\\d+)\\s*%?$");
    return p;
}
// Holds lower-case letters only, so callers pass the text through lower() first.
const Pattern& bareName() {
    static const Pattern p("^[a-z_][a-z0-9_]*$");
    return p;
}
const Pattern& namePattern() {
    static const Pattern p("[A-Za-z_][A-Za-z0-9_]*");
    return p;
}
const Pattern& leadingSymbol() {
    static const Pattern p("^([$€£¥])\\s*(.+)$");
    return p;
}
// The lazy first group gives the amount as little as possible while the rest still forms one unit
// word. "20usd" splits into "20" and "usd", and "2 m2" into "2 " and "m2", keeping the digit with
// the unit.
const Pattern& trailingUnit() {
    static const Pattern p("^(.+?)([A-Za-z$€£¥][A-Za-z0-9$€£¥/]*)$");
    return p;
}

// Changes ASCII letters only. The bytes of multi-byte characters such as € or π stay as they are,
// so working byte by byte keeps the UTF-8 valid.
std::string lower(std::string s) {
    for (char& c : s) {
        c = g_ascii_tolower(c);
    }
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) {
        c = g_ascii_toupper(c);
    }
    return s;
}

// The text without its trailing white space (valid UTF-8 expected).
std::string trimEnd(std::string_view text) {
    // Byte length up to the end of the last character that is not white space. It stays 0 for
    // blank text, which makes the result empty.
    std::size_t keep = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const char* next = g_utf8_find_next_char(p, end);
        // With an end pointer given, g_utf8_find_next_char returns null on the last character; the
        // step is then set to the end so that this character is still examined.
        if (!next) {
            next = end;
        }
        if (!formulas::isTrimSpace(g_utf8_get_char(p))) {
            keep = static_cast<std::size_t>(next - begin);
        }
        p = next;
    }
    return std::string(text.substr(0, keep));
}

// One unit. The factor turns an amount into the base unit of its dimension, the one with factor 1,
// and only units of equal dimension convert into each other. The name is compared in code for
// inches and temperatures, so renaming a row there changes behaviour; the symbol is what the
// answer shows.
struct UnitDefinition {
    const char* name;
    const char* dimension;
    double factor;
    const char* symbol;
};

// Maps each accepted spelling to its unit, built on first use. Keys must be in the form
// normalizeUnitKey produces, lower-case ASCII letters and digits, or no lookup can reach them:
// "km/h" is found under "kmh".
const std::map<std::string, UnitDefinition, std::less<>>& unitTable() {
    static const std::map<std::string, UnitDefinition, std::less<>> table = [] {
        struct Row {
            UnitDefinition def;
            std::vector<const char*> keys;
        };
        const Row rows[] = {
            {{"meter", "length", 1, "m"}, {"m", "meter", "meters", "metre", "metres"}},
            {{"kilometer", "length", 1000, "km"}, {"km", "kilometer", "kilometers"}},
            {{"mile", "length", 1609.344, "mi"}, {"mi", "mile", "miles"}},
            {{"foot", "length", 0.3048, "ft"}, {"ft", "foot", "feet"}},
            {{"inch", "length", 0.0254, "in"}, {"in", "inch", "inches"}},
            {{"centimeter", "length", 0.01, "cm"}, {"cm", "centimeter", "centimeters"}},
            {{"millimeter", "length", 0.001, "mm"}, {"mm"}},
            {{"squaremeter", "area", 1, "m²"}, {"m2", "sqmeter", "sqm"}},
            {{"squarekilometer", "area", 1000000, "km²"}, {"km2", "sqkm"}},
            {{"squarefoot", "area", 0.09290304, "ft²"}, {"ft2", "sqft"}},
            {{"acre", "area", 4046.8564224, "acre"}, {"acre", "acres"}},
            {{"liter", "volume", 1, "L"}, {"l", "liter", "liters", "litre", "litres"}},
            {{"milliliter", "volume", 0.001, "mL"}, {"ml"}},
            {{"gallon", "volume", 3.785411784, "gal"}, {"gallon", "gallons"}},
            {{"quart", "volume", 0.946352946, "qt"}, {"qt"}},
            {{"cup", "volume", 0.2365882365, "cup"}, {"cup", "cups"}},
            {{"kilogram", "mass", 1, "kg"}, {"kg", "kilogram", "kilograms"}},
            {{"gram", "mass", 0.001, "g"}, {"g", "gram", "grams"}},
            {{"pound", "mass", 0.45359237, "lb"}, {"lb", "lbs", "pound", "pounds"}},
            {{"ounce", "mass", 0.028349523125, "oz"}, {"oz", "ounce", "ounces"}},
            {{"second", "time", 1, "s"}, {"s", "sec", "second", "seconds"}},
            {{"minute", "time", 60, "min"}, {"min", "minute", "minutes"}},
            {{"hour", "time", 3600, "h"}, {"h", "hr", "hour", "hours"}},
            {{"day", "time", 86400, "day"}, {"day", "days"}},
            {{"meterpersecond", "speed", 1, "m/s"}, {"ms", "mps"}},
            {{"kilometerperhour", "speed", 0.2777777778, "km/h"}, {"kph", "kmh"}},
            {{"mileperhour", "speed", 0.44704, "mph"}, {"mph"}},
            {{"joule", "energy", 1, "J"}, {"j", "joule", "joules"}},
            {{"kilojoule", "energy", 1000, "kJ"}, {"kj"}},
            {{"calorie", "energy", 4.184, "cal"}, {"cal"}},
            {{"kilocalorie", "energy", 4184, "kcal"}, {"kcal"}},
            {{"watt", "power", 1, "W"}, {"w", "watt", "watts"}},
            {{"kilowatt", "power", 1000, "kW"}, {"kw"}},
            {{"horsepower", "power", 745.69987158, "hp"}, {"hp"}},
            {{"pascal", "pressure", 1, "Pa"}, {"pa"}},
            {{"kilopascal", "pressure", 1000, "kPa"}, {"kpa"}},
            {{"bar", "pressure", 100000, "bar"}, {"bar"}},
            {{"psi", "pressure", 6894.757293168, "psi"}, {"psi"}},
            {{"celsius", "temperature", 1, "°C"}, {"c", "celsius"}},
            {{"fahrenheit", "temperature", 1, "°F"}, {"f", "fahrenheit"}},
            {{"kelvin", "temperature", 1, "K"}, {"k", "kelvin"}},
        };
        std::map<std::string, UnitDefinition, std::less<>> out;
        for (const Row& row : rows) {
            for (const char* key : row.keys) {
                // emplace keeps the first entry, so a spelling repeated in a later row would be
                // ignored without notice.
                out.emplace(key, row.def);
            }
        }
        return out;
    }();
    return table;
}

// Each figure is the worth of one unit in US dollars, so any pair converts through the dollar. The
// rates are constants in the code and do not update themselves.
const std::map<std::string, double, std::less<>>& currencyRates() {
    static const std::map<std::string, double, std::less<>> rates = {
        {"USD", 1.0},   {"EUR", 1.08},  {"GBP", 1.27},  {"JPY", 0.0067}, {"CAD", 0.74},
        {"AUD", 0.66},  {"CHF", 1.12},  {"CNY", 0.14},  {"INR", 0.012},  {"KRW", 0.00075},
        {"SEK", 0.095}, {"NOK", 0.093}, {"DKK", 0.145}, {"NZD", 0.61},   {"MXN", 0.058},
        {"BRL", 0.2},   {"ZAR", 0.054}, {"SGD", 0.74},  {"HKD", 0.128},
    };
    return rates;
}

// Function names that solveEquation must not take for unknowns. A function missing here would
// count as an unknown, and an equation using it together with x would have two and go unsolved.
// Expects lower case.
bool isKnownFunction(const std::string& name) {
    static const std::set<std::string, std::less<>> names = {
        "sin", "cos",   "tan",  "asin",  "acos", "atan", "sinh", "cosh",  "tanh", "sqrt", "cbrt",
        "abs", "floor", "ceil", "round", "exp",  "ln",   "log",  "log10", "pow",  "min",  "max"};
    return names.contains(name);
}

// Characters after which a new candidate may begin. Opening brackets count but closing ones do
// not, so text inside a bracket can be tried on its own.
bool isSeparator(char32_t c) {
    return formulas::isTrimSpace(c) || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
           c == '(' || c == '[' || c == '{' || c == '"' || c == '\'';
}

// True for a lone "e" in either case and for runs such as "e e e", which evaluate leaves
// unanswered although e is a constant.
bool isEOnly(const std::string& trimmed) {
    return lower(trimmed) == "e" || repeatedE().match(trimmed).has_value();
}

// Answers "<amount> <unit> in|to <target>" from one of two tables, chosen by the currency flag.
// The result is empty when the shape, either unit or the amount does not resolve, and the caller
// then goes on to its next attempt. The amount may be an expression with variables and is
// evaluated in degrees whatever the settings say.
std::optional<InlineCalculatorResult> conversionAnswer(const std::string& candidate,
                                                       const CalculatorVariables& vars,
                                                       bool currency) {
    const auto groups = conversionPattern().match(candidate);
    if (!groups) {
        return std::nullopt;
    }
    const std::string source = formulas::trimText((*groups)[1]);
    const std::string target = formulas::trimText((*groups)[2]);
    const auto split = InlineCalculatorEngine::splitAmountAndUnit(source);
    if (!split) {
        return std::nullopt;
    }
    std::string valueText;
    if (currency) {
        const auto to = InlineCalculatorEngine::resolveCurrency(target);
        const auto from = InlineCalculatorEngine::resolveCurrency(split->second);
        if (!to || !from) {
            return std::nullopt;
        }
        const auto amount = InlineCalculatorEngine::evaluateExpression(
            split->first, vars, InlineCalculatorAngleMode::degrees);
        if (!amount) {
            return std::nullopt;
        }
        // The dereference relies on resolveCurrency returning only codes that have an entry in
        // currencyRates. "$20 to eur" computes 20 * 1.0 / 1.08, about 18.52.
        valueText =
            formatConvertedAmount(*InlineCalculatorEngine::convertCurrency(*from, *to, *amount)) +
            " " + *to;
    } else {
        const auto amount = InlineCalculatorEngine::evaluateExpression(
            split->first, vars, InlineCalculatorAngleMode::degrees);
        if (!amount) {
            return std::nullopt;
        }
        const auto converted = InlineCalculatorEngine::convertUnits(split->second, target, *amount);
        if (!converted) {
            return std::nullopt;
        }
        // This lookup cannot miss, because convertUnits has just found the same target under the
        // same normalised key. Testing the name covers "in", "inch" and "inches" alike.
        const auto targetDef = unitTable().find(InlineCalculatorEngine::normalizeUnitKey(target));
        const bool inch = std::string_view(targetDef->second.name) == "inch";
        valueText =
            formatConvertedAmount(converted->first, inch ? std::optional<int>(3) : std::nullopt) +
            " " + converted->second;
    }
    // The pieces are the text with a leading equals sign, the bare value, the candidate it came
    // from, and a string that joins the kind of answer, its source and its value.
    return InlineCalculatorResult{
        " = " + valueText, valueText, candidate,
        std::string(currency ? "fx:" : "unit:") + candidate + "->" + valueText};
}

// Solves an equation with exactly one unknown by finding where left minus right is zero. In "x + 2
// = 5" the unknown is x, the difference at 3 is 5 - 5 = 0, and the answer reads "x = 3". With no
// unknown or with several, it gives nothing.
std::optional<InlineCalculatorResult> solveEquation(InlineCalculatorAngleMode mode,
                                                    const std::string& left,
                                                    const std::string& right,
                                                    const std::string& candidate,
                                                    const CalculatorVariables& vars) {
    std::set<std::string> unknowns;
    for (const std::string* side : {&left, &right}) {
        for (const std::string& found : namePattern().findAll(*side)) {
            // Variables are stored under lower-case names, so the name is lowered before the
            // lookup, and "X" and "x" count as one unknown.
            const std::string name = lower(found);
            if (!isKnownFunction(name) && name != "pi" && name != "e" && name != "tau" &&
                !vars.contains(name)) {
                unknowns.insert(name);
            }
        }
    }
    if (unknowns.size() != 1) {
        return std::nullopt;
    }
    const std::string u = *unknowns.begin();
    // The trial values go into a copy, so the variables of the caller, which later candidates
    // still use, are left untouched.
    CalculatorVariables scratch = vars;
    auto f = [&](double x) {
        scratch[u] = x;
        const auto l = InlineCalculatorEngine::evaluateExpression(left, scratch, mode);
        const auto r = InlineCalculatorEngine::evaluateExpression(right, scratch, mode);
        // NAN tells the solver that one side has no value at this x; returning 0 instead would
        // look like a root.
        return l && r ? *l - *r : NAN;
    };
    const auto root = InlineCalculatorEngine::solveForUnknown(f);
    if (!root || !std::isfinite(*root)) {
        return std::nullopt;
    }
    const std::string s = formatCalculatorNumber(InlineCalculatorEngine::snapToInteger(*root));
    return InlineCalculatorResult{" " + u + " = " + s, u + " = " + s, candidate,
                                  "eq:" + left + "=" + right + "->" + u + " = " + s};
}

}  // namespace

// Returns suffixes of the line, longest first, each starting where a word follows a separator.
// "Total: 2 + 3" yields the whole line, "2 + 3", "+ 3" and "3". The order matters to evaluate,
// which takes the first answer: for "10 - 4" the whole must be tried before "- 4".
std::vector<std::string> InlineCalculatorEngine::candidateExpressions(std::string_view rawLine) {
    const std::string line = trimEnd(rawLine);
    std::vector<std::string> out;
    if (line.empty()) {
        return out;
    }
    // The line start is a candidate even when it is a separator such as an opening bracket. With
    // leading spaces the first two candidates come out equal, which costs only a repeated attempt.
    std::vector<std::size_t> starts{0};
    bool previousSeparator = false;
    for (const char* p = line.c_str(); *p;) {
        const char* next = g_utf8_next_char(p);
        const char32_t c = g_utf8_get_char(p);
        const bool separator = isSeparator(c);
        if (p != line.c_str() && previousSeparator && !separator) {
            starts.push_back(static_cast<std::size_t>(p - line.c_str()));
        }
        previousSeparator = separator;
        p = next;
    }
    for (const std::size_t start : starts) {
        const char* p = line.c_str() + start;
        while (*p && formulas::isTrimSpace(g_utf8_get_char(p))) {
            p = g_utf8_next_char(p);
        }
        if (*p) {
            out.emplace_back(p);
        }
    }
    return out;
}

// Reads assignments from top to bottom, so each line sees the values set above it: "a = 2" and
// then "b = a * 3" give b = 6. A later assignment replaces the earlier one, and one that does not
// evaluate leaves the old value in place.
CalculatorVariables InlineCalculatorEngine::collectVariables(
    const std::vector<std::string>& earlierLines, const InlineCalculatorSettings& settings) {
    CalculatorVariables vars;
    for (const std::string& raw : earlierLines) {
        // A line with broken UTF-8 is skipped here, unlike the current line, which evaluate
        // repairs first.
        if (!g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) {
            continue;
        }
        const auto groups = assignmentPattern().match(raw);
        if (!groups) {
            continue;
        }
        const std::string name = lower(formulas::trimText((*groups)[1]));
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

// Tries each candidate in turn and returns the first answer. Conversions come first, then
// assignments are ruled out, and the number of equals signs decides the rest: none is an
// expression, one with text after it an equation, one at the end a request for the value. A
// "continue" gives up on one candidate, while an empty return ends the whole line.
std::optional<InlineCalculatorResult> InlineCalculatorEngine::evaluate(
    const std::vector<std::string>& earlierLines, std::string_view rawLine,
    const InlineCalculatorSettings& settings) {
    // Text from a paste may carry broken UTF-8; it is answered as if repaired, never rejected.
    gchar* valid = g_utf8_make_valid(rawLine.data(), static_cast<gssize>(rawLine.size()));
    // The repaired buffer belongs to the caller and is copied and released at once, so the many
    // returns below need no clean-up.
    const std::string line(valid);
    g_free(valid);
    const std::vector<std::string> candidates = candidateExpressions(line);
    if (candidates.empty()) {
        return std::nullopt;
    }
    const CalculatorVariables vars = collectVariables(earlierLines, settings);
    for (const std::string& candidate : candidates) {
        const std::string trimmed = formulas::trimText(candidate);
        if (isEOnly(trimmed)) {
            continue;
        }
        // Currency goes before units because some words name both. "5 pounds to euros" is answered
        // as money, while "5 pounds to kg" fails there, as kg is no currency, and is then
        // converted as mass.
        if (settings.enableCurrencyConversion) {
            if (auto r = conversionAnswer(candidate, vars, true)) {
                return r;
            }
        }
        if (settings.enableUnitConversion) {
            if (auto r = conversionAnswer(candidate, vars, false)) {
                return r;
            }
        }
        // Ends the line rather than the candidate: for "x = 2 + 3" the shorter candidate "2 + 3"
        // would otherwise be answered.
        if (assignmentPattern().match(candidate)) {
            return std::nullopt;
        }
        const std::size_t equals = candidate.find('=');
        if (equals == std::string::npos) {
            const std::string end = trimEnd(candidate);
            if (end.empty() || !endsWell().match(end)) {
                continue;
            }
            // Keeps the calculator from echoing a plain number, such as the "12" at the end of a
            // sentence.
            if (bareNumber().match(trimmed)) {
                continue;
            }
            if (bareName().match(lower(trimmed)) && vars.contains(lower(trimmed))) {
                continue;
            }
            const auto value = evaluateExpression(candidate, vars, settings.angleMode);
            if (!value) {
                continue;
            }
            const std::string v = formatCalculatorNumber(*value);
            return InlineCalculatorResult{" = " + v, v, candidate, "expr:" + candidate + "->" + v};
        }
        // Two or more equals signs do not form a single equation; a shorter candidate holding
        // fewer of them may still be answered.
        if (candidate.find('=', equals + 1) != std::string::npos) {
            continue;
        }
        const std::string left = formulas::trimText(candidate.substr(0, equals));
        const std::string right = formulas::trimText(candidate.substr(equals + 1));
        if (!right.empty()) {
            if (auto r = solveEquation(settings.angleMode, left, right, candidate, vars)) {
                return r;
            }
            continue;
        }
        const std::string lowered = lower(left);
        // For a known variable, "x =" ends without an answer, so the old value is not offered
        // while the name may be about to receive a new one.
        if (lowered == "e" || repeatedE().match(left) ||
            (bareName().match(lowered) && vars.contains(lowered))) {
            return std::nullopt;
        }
        const auto value = evaluateExpression(left, vars, settings.angleMode);
        if (!value) {
            continue;
        }
        const std::string v = formatCalculatorNumber(*value);
        // The typed text already ends in an equals sign, so the shown text is the bare value: "2 +
        // 3 =" is answered with 5, without the " = " used for plain expressions.
        return InlineCalculatorResult{v, v, candidate, "expr:" + left + "=" + v};
    }
    return std::nullopt;
}

// Splits off the unit in three attempts: a leading currency sign, a trailing unit word, then the
// last of several words. "$20" gives "20" and "$", and "20usd" gives "20" and "usd". The amount
// stays text for the evaluator, and neither part is checked here.
std::optional<std::pair<std::string, std::string>> InlineCalculatorEngine::splitAmountAndUnit(
    std::string_view raw) {
    const std::string text = formulas::trimText(raw);
    if (text.empty()) {
        return std::nullopt;
    }
    if (const auto g = leadingSymbol().match(text)) {
        return std::pair{formulas::trimText((*g)[2]), (*g)[1]};
    }
    if (const auto g = trailingUnit().match(text)) {
        std::string amount = formulas::trimText((*g)[1]);
        std::string unit = formulas::trimText((*g)[2]);
        if (!amount.empty() && !unit.empty()) {
            return std::pair{amount, unit};
        }
    }
    // Reached when the text does not end like a unit word. "10 l." becomes "10" and "l.", and
    // normalizeUnitKey later drops the full stop.
    gchar** parts = g_regex_split_simple("\\s+", text.c_str(), static_cast<GRegexCompileFlags>(0),
                                         static_cast<GRegexMatchFlags>(0));
    std::vector<std::string> words;
    for (gchar** p = parts; p && *p; ++p) {
        words.emplace_back(*p);
    }
    g_strfreev(parts);
    if (words.size() >= 2) {
        std::string amount;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            amount += (i ? " " : "") + words[i];
        }
        amount = formulas::trimText(amount);
        if (!amount.empty()) {
            return std::pair{amount, words.back()};
        }
    }
    return std::nullopt;
}

// Reduces a typed unit to its table key by keeping only ASCII letters and digits, in lower case:
// "KM/H" becomes "kmh" and "sq ft" becomes "sqft". The result can be empty, which matches no unit.
std::string InlineCalculatorEngine::normalizeUnitKey(std::string_view text) {
    std::string out;
    for (const char c : lower(formulas::trimText(text))) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        }
    }
    return out;
}

// Converts through the base unit of the shared dimension and returns the number with the target's
// symbol; unknown units or different dimensions give nothing. 5 km to miles is 5 * 1000 /
// 1609.344, about 3.107.
std::optional<std::pair<double, std::string>> InlineCalculatorEngine::convertUnits(
    std::string_view from, std::string_view to, double value) {
    const auto a = unitTable().find(normalizeUnitKey(from));
    const auto b = unitTable().find(normalizeUnitKey(to));
    if (a == unitTable().end() || b == unitTable().end() ||
        std::string_view(a->second.dimension) != b->second.dimension) {
        return std::nullopt;
    }
    if (std::string_view(a->second.dimension) != "temperature") {
        return std::pair{value * a->second.factor / b->second.factor,
                         std::string(b->second.symbol)};
    }
    const std::string_view fromName = a->second.name;
    const std::string_view toName = b->second.name;
    // Temperature scales differ by an offset as well as a factor, so they go through Celsius and
    // ignore the table's factors: 212 °F is 180 * 5 / 9 = 100 °C, then 373.15 K. The last branch
    // of each choice is Kelvin, so a new temperature unit needs its own case here.
    const double c = fromName == "celsius"      ? value
                     : fromName == "fahrenheit" ? (value - 32) * 5 / 9
                                                : value - 273.15;
    const double out = toName == "celsius"      ? c
                       : toName == "fahrenheit" ? c * 9 / 5 + 32
                                                : c + 273.15;
    return std::pair{out, std::string(b->second.symbol)};
}

// Turns a sign, a code in any case or an English name into an upper-case code. Each code returned
// must have a rate in currencyRates, because conversionAnswer dereferences the conversion without
// a check.
std::optional<std::string> InlineCalculatorEngine::resolveCurrency(std::string_view text) {
    const std::string t = formulas::trimText(text);
    if (t == "$")
        return "USD";
    if (t == "€")
        return "EUR";
    if (t == "£")
        return "GBP";
    if (t == "¥")
        return "JPY";
    const std::string u = upper(t);
    if (currencyRates().contains(u)) {
        return u;
    }
    static const std::map<std::string, std::string, std::less<>> names = {
        {"DOLLAR", "USD"}, {"DOLLARS", "USD"}, {"EURO", "EUR"}, {"EUROS", "EUR"}, {"POUND", "GBP"},
        {"POUNDS", "GBP"}, {"YEN", "JPY"},     {"CAD$", "CAD"}, {"AUD$", "AUD"}};
    if (const auto it = names.find(u); it != names.end()) {
        return it->second;
    }
    return std::nullopt;
}

// Expects upper-case codes as resolveCurrency returns them and gives nothing for others. 10 EUR to
// GBP is 10 * 1.08 / 1.27, about 8.50.
std::optional<double> InlineCalculatorEngine::convertCurrency(std::string_view from,
                                                              std::string_view to, double amount) {
    const auto a = currencyRates().find(from);
    const auto b = currencyRates().find(to);
    if (a == currencyRates().end() || b == currencyRates().end()) {
        return std::nullopt;
    }
    return amount * a->second / b->second;
}

}  // namespace kestrova::calculator
