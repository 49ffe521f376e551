// The calculator's units and fixed-rate currencies, and how an amount and its unit are split.
#include <map>

#include "document/formulas/formula_value.h"
#include "document/formulas/inline_calculator_engine.h"
#include "document/formulas/inline_calculator_internal.h"

namespace kestrova::calculator {

namespace {

// Group 1 is the currency sign and group 2 the rest, so "$ 20" gives "$" and "20". A sign with
// nothing after it does not match, because group 2 needs at least one character.
const Pattern& leadingSymbol() {
    static const Pattern p("^([$€£¥])\\s*(.+)$");
    return p;
}
// The lazy first group gives up as little as it can, while the unit may hold no white space and
// must reach the end of the text. "3 + 4 km" therefore splits before "km", and "10km/h" into "10"
// and "km/h". The unit has to start with a letter or a currency sign, so digits stay with the
// amount.
const Pattern& trailingUnit() {
    static const Pattern p("^(.+?)([A-Za-z$€£¥][A-Za-z0-9$€£¥/]*)$");
    return p;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a multi-byte character such as
// "€" pass through untouched.
std::string upper(std::string s) {
    for (char& c : s) {
        c = g_ascii_toupper(c);
    }
    return s;
}

// The factor is how many base units of the dimension one unit is worth: 1609.344 for the mile,
// whose base is the meter. Temperatures carry a factor of 1 that convertUnits does not use, since
// their scales differ by an offset too. The pointers refer to string literals, so copying a
// definition is cheap and leaves nothing to free.
struct UnitDefinition {
    const char* name;
    const char* dimension;
    double factor;
    const char* symbol;
};

// Built on the first call and shared from then on. Keys must be written as normalizeUnitKey leaves
// them, in lower case letters and digits, or no lookup will find them.
const std::map<std::string, UnitDefinition, std::less<>>& unitTable() {
    static const std::map<std::string, UnitDefinition, std::less<>> table = [] {
        struct Row {
            UnitDefinition def;
            std::vector<const char*> keys;
        };
        // Because normalizing drops the slash, "m/s" is found under "ms" and "km/h" under "kmh".
        // For the same reason "ms" means meters per second here, not a time.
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
            // Each spelling gets its own copy of the definition. A key listed twice would keep its
            // first row, as emplace does not overwrite.
            for (const char* key : row.keys) {
                out.emplace(key, row.def);
            }
        }
        return out;
    }();
    return table;
}

// Each rate is the worth of one unit of the currency in US dollars, which makes USD the pivot of
// every conversion. Codes are upper case and the lookup respects case.
const std::map<std::string, double, std::less<>>& currencyRates() {
    static const std::map<std::string, double, std::less<>> rates = {
        {"USD", 1.0},   {"EUR", 1.08},  {"GBP", 1.27},  {"JPY", 0.0067}, {"CAD", 0.74},
        {"AUD", 0.66},  {"CHF", 1.12},  {"CNY", 0.14},  {"INR", 0.012},  {"KRW", 0.00075},
        {"SEK", 0.095}, {"NOK", 0.093}, {"DKK", 0.145}, {"NZD", 0.61},   {"MXN", 0.058},
        {"BRL", 0.2},   {"ZAR", 0.054}, {"SGD", 0.74},  {"HKD", 0.128},
    };
    return rates;
}

}  // namespace

// Compares the definition's name instead of the typed word, so "in", "inch" and "Inches" are all
// recognized. An unknown unit answers false.
bool isInchUnit(std::string_view target) {
    const auto it = unitTable().find(InlineCalculatorEngine::normalizeUnitKey(target));
    return it != unitTable().end() && std::string_view(it->second.name) == "inch";
}

// Answers the amount first and the unit second, even when the sign stood in front: "$20" gives
// {"20", "$"}. The amount is returned as text and neither part is checked here, so the unit may be
// one that no table knows.
std::optional<std::pair<std::string, std::string>> InlineCalculatorEngine::splitAmountAndUnit(
    std::string_view raw) {
    const std::string text = formulas::trimText(raw);
    if (text.empty()) {
        return std::nullopt;
    }
    if (const auto g = leadingSymbol().match(text)) {
        return std::pair{formulas::trimText((*g)[2]), (*g)[1]};
    }
    // Tried after the leading sign, so "$20 USD" has already been split into "20 USD" and "$" by
    // then.
    if (const auto g = trailingUnit().match(text)) {
        std::string amount = formulas::trimText((*g)[1]);
        std::string unit = formulas::trimText((*g)[2]);
        if (!amount.empty() && !unit.empty()) {
            return std::pair{amount, unit};
        }
    }
    // Reached when the text does not end in something shaped like a unit, as in "12 %". The last
    // word then counts as the unit and the words before it as the amount.
    gchar** parts = g_regex_split_simple("\\s+", text.c_str(), static_cast<GRegexCompileFlags>(0),
                                         static_cast<GRegexMatchFlags>(0));
    std::vector<std::string> words;
    for (gchar** p = parts; p && *p; ++p) {
        words.emplace_back(*p);
    }
    // The array belongs to GLib's allocator, and the words were copied out of it above.
    g_strfreev(parts);
    if (words.size() >= 2) {
        std::string amount;
        // Joins everything but the last word with single blanks, so a run of white space inside
        // the amount shrinks to one.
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

// Turns the ways of typing a unit into one table key: " KM/H " becomes "kmh". Text without ASCII
// letters or digits gives an empty key, which is not in the unit table.
std::string InlineCalculatorEngine::normalizeUnitKey(std::string_view text) {
    std::string out;
    for (const char c : lowerAscii(formulas::trimText(text))) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        }
    }
    return out;
}

// Goes through the base unit of the shared dimension and returns the target's symbol with the
// value. Three miles to kilometers is 3 * 1609.344 / 1000 = 4.828032 with "km".
std::optional<std::pair<double, std::string>> InlineCalculatorEngine::convertUnits(
    std::string_view from, std::string_view to, double value) {
    const auto a = unitTable().find(normalizeUnitKey(from));
    const auto b = unitTable().find(normalizeUnitKey(to));
    // The string_view makes this compare the text of the dimensions and not their addresses. Units
    // of different dimensions, such as kilograms and meters, have no conversion.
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
    // Temperatures go through Celsius: 212 °F is (212 - 32) * 5 / 9 = 100, and then 373.15 in
    // kelvin. The last branch stands for kelvin without testing for it, so a further temperature
    // unit needs a branch of its own in both expressions.
    const double c = fromName == "celsius"      ? value
                     : fromName == "fahrenheit" ? (value - 32) * 5 / 9
                                                : value - 273.15;
    const double out = toName == "celsius"      ? c
                       : toName == "fahrenheit" ? c * 9 / 5 + 32
                                                : c + 273.15;
    return std::pair{out, std::string(b->second.symbol)};
}

// Tries the signs, then the codes, then the English names, and answers a code that currencyRates
// holds. Case does not matter: "eur", "Euros" and "€" all give "EUR".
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

// Expects codes as resolveCurrency returns them; a sign or a lower case code finds no rate and
// gives nothing. 100 EUR to GBP is 100 * 1.08 / 1.27, about 85.04, and the result is not rounded.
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
