/*
 * Evaluates the token list by recursive descent, computing each value as soon as its operands are
 * read. Precedence is the call chain: additive calls multiplicative, then unary, powerLevel,
 * postfix and primary, and primary goes back to additive for parentheses and function arguments.
 * The rules share position_, which moves only forward, and depth_, which bounds the recursion.
 * Because no tree is built first, errors surface in reading order: "1/0)" reports the division by
 * zero, not the stray parenthesis.
 */
#include "features/ai/tools/calc_parser.h"

#include "core/text/case.h"
#include "features/ai/tools/ai_calculation.h"
#include "features/ai/tools/calc_functions.h"

namespace kestrova::ai::calc {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw AiCalculationException(message);
}

// A value with the mark that tells a bare percentage apart ("15%" in "1 + 15%").
struct Operand {
    // Set by a postfix "%", kept by signs and on the left side of * or /, and cleared by the other
    // operations and by parentheses. It decides something in additive alone.
    bool percentage = false;
    Value value;
};

bool beginsOperand(const Token& t) {
    return t.kind == TokenKind::Number || t.kind == TokenKind::Name || t.kind == TokenKind::Open ||
           t.kind == TokenKind::String || t.kind == TokenKind::Date;
}

// Limits the unary calls that are open at the same time, not the calls in total, so a long flat
// sum stays at depth 1.
constexpr int kMaxDepth = 200;

class Parser {
  public:
    Parser(const std::vector<Token>& tokens,
           const std::map<std::string, Value, std::less<>>& variables, Date today)
        : tokens_(tokens), variables_(variables), today_(today) {}

    Value parse() {
        // additive stops at the first token it cannot use, so the token standing there decides
        // between success and the kind of error.
        Operand result = additive();
        switch (current().kind) {
            case TokenKind::End:
                return std::move(result.value);
            case TokenKind::Comma:
                fail(
                    "A comma separates function arguments. Write numbers without thousands "
                    "separators and with a dot for decimals: 1234.5, not 1,234.5 or 1234,5.");
            case TokenKind::Close:
                fail("There is a \")\" without a matching \"(\".");
            default:
                failAdjacent();
        }
    }

  private:
    // Needs a non-empty list that ends in End: advance never steps past End, so position_ stays in
    // range.
    const Token& current() const { return tokens_[position_]; }
    const Token& peek() const {
        return position_ + 1 < tokens_.size() ? tokens_[position_ + 1] : tokens_.back();
    }
    bool atOperator(std::string_view op) const {
        return current().kind == TokenKind::Operator && current().text == op;
    }
    void advance() {
        if (current().kind != TokenKind::End) {
            ++position_;
        }
    }

    Operand additive() {
        Operand left = multiplicative();
        while (atOperator("+") || atOperator("-")) {
            const std::string op = current().text;
            advance();
            Operand right = multiplicative();
            // A percentage may be added to or taken from an exact 1: "1 + 15%" gives 23/20, while
            // "200 + 15%" is refused. The test looks at the running value, so "1 + 5% + 5%" fails
            // at the second plus, where left is 21/20.
            if (right.percentage && !isExactOne(left.value)) {
                fail("A percentage after \"" + op +
                     "\" is ambiguous. To change a value by a percentage write x * (1 " + op +
                     " 15%); to " + op + " the number itself write 0.15.");
            }
            left = Operand{false, op == "+" ? add(left.value, right.value)
                                            : subtract(left.value, right.value)};
        }
        return left;
    }

    Operand multiplicative() {
        Operand left = unary();
        for (;;) {
            if (atOperator("*") || atOperator("/") || atOperator("//")) {
                const std::string op = current().text;
                advance();
                const Operand right = unary();
                if (op == "*") {
                    // Replaces the value alone, so the mark of the left operand stays: "15% * 2"
                    // still counts as a percentage in additive.
                    left.value = multiply(left.value, right.value);
                } else if (op == "/") {
                    left.value = divide(left.value, right.value);
                } else {
                    left.value = floorDivide(left.value, right.value);
                }
            } else if (atOperator("%")) {
                advance();
                const Operand right = unary();
                left = Operand{false, modulo(left.value, right.value)};
            } else {
                return left;
            }
        }
    }

    Operand unary() {
        // Every nesting (parentheses, signs, exponents) passes through here; a bound keeps a
        // hostile expression from exhausting the stack.
        if (++depth_ > kMaxDepth) {
            fail("The expression is nested too deeply. Split it into smaller calculations.");
        }
        Operand result = unaryInner();
        --depth_;
        return result;
    }

    Operand unaryInner() {
        if (atOperator("-")) {
            advance();
            // The sign binds looser than a power: "-2^2" negates the result of 2^2 and gives -4.
            Operand inner = unary();
            return Operand{inner.percentage, negate(inner.value)};
        }
        if (atOperator("+")) {
            advance();
            return unary();
        }
        return powerLevel();
    }

    Operand powerLevel() {
        Operand base = postfix();
        if (atOperator("**") || atOperator("^")) {
            advance();
            // Reading the exponent through unary allows "2^-1" and groups from the right: "2^3^2"
            // is 2^9 = 512.
            const Operand exponent = unary();
            return Operand{false, power(base.value, exponent.value)};
        }
        return base;
    }

    Operand postfix() {
        Operand operand{false, primary()};
        for (;;) {
            if (atOperator("!")) {
                advance();
                operand = Operand{false, applyFunction("factorial", {operand.value}, today_)};
            } else if (atOperator("%") && !beginsOperand(peek())) {
                // The token after "%" decides: "10 % 3" is left for multiplicative as a modulo,
                // "10% * 3" is a percentage. A sign does not begin an operand, so "10 % -3" reads
                // as 10% minus 3, and a negative divisor needs parentheses.
                advance();
                operand = Operand{true, divide(operand.value, Fraction::integer(100))};
            } else {
                return operand;
            }
        }
    }

    Value primary() {
        const Token token = current();
        advance();
        switch (token.kind) {
            case TokenKind::Number:
                return Fraction::parse(token.text);
            case TokenKind::String:
                return Text{token.text};
            case TokenKind::Date:
                return readDate(token.text);
            case TokenKind::Name:
                return resolveName(token.text);
            case TokenKind::Open: {
                // Only the value is returned, so parentheses drop the percentage mark: "2 + (15%)"
                // is 2.15.
                Operand inner = additive();
                if (current().kind == TokenKind::Comma) {
                    fail(
                        "A comma inside parentheses: write numbers without thousands separators "
                        "and with a dot for decimals, like 1234.5.");
                }
                expectClose("Missing \")\".");
                return std::move(inner.value);
            }
            case TokenKind::End:
                fail("The expression ends where a number should be.");
            default:
                fail("Unexpected \"" + token.text + "\" where a number should be.");
        }
    }

    Value resolveName(const std::string& name) {
        // A "(" after a name makes it a call, even if a variable has that name.
        if (current().kind == TokenKind::Open) {
            advance();
            std::vector<Value> arguments;
            if (current().kind != TokenKind::Close) {
                arguments.push_back(additive().value);
                while (current().kind == TokenKind::Comma) {
                    advance();
                    arguments.push_back(additive().value);
                }
            }
            expectClose("Missing \")\" after the arguments of " + name + ".");
            return applyFunction(name, arguments, today_);
        }
        // Variables are matched in their exact case and win over constants and "today"; the names
        // tried after this are compared in lower case.
        if (const auto it = variables_.find(name); it != variables_.end()) {
            return it->second;
        }
        const std::string lower = text::toLower(name);
        if (auto constant = constantValue(lower)) {
            return std::move(*constant);
        }
        if (lower == "today" || lower == "now") {
            return today_;
        }
        if (isBuiltinName(lower)) {
            fail("Write " + name + " with parentheses: " + name + "(x).");
        }
        fail("Unknown name \"" + name +
             "\". Give its value in variables, or leave units and currency out of the "
             "expression.");
    }

    void expectClose(const std::string& message) {
        if (current().kind == TokenKind::Close) {
            advance();
            return;
        }
        if (current().kind == TokenKind::End) {
            fail(message);
        }
        failAdjacent();
    }

    // Called when a complete operand is followed by the start of another. The rules above consume
    // every operator that follows an operand, so none can be current here.
    [[noreturn]] void failAdjacent() const {
        const Token& p = tokens_[position_ == 0 ? 0 : position_ - 1];
        const Token& c = current();
        if (p.kind == TokenKind::Number && c.kind == TokenKind::Number) {
            fail("Two numbers in a row: \"" + p.text + " " + c.text +
                 "\". Put an operator between them, and no spaces inside a number.");
        }
        if (p.kind == TokenKind::Number && c.kind == TokenKind::Name) {
            // "5 kg" gets the message about units, but in "2 pi" the name is a known constant, so
            // it falls through to the advice to write "*".
            const std::string lower = text::toLower(c.text);
            if (!constantValue(lower) && !isBuiltinName(lower) && !variables_.contains(c.text)) {
                fail("Unknown \"" + c.text + "\" after " + p.text +
                     ". Leave units and currency out of the expression.");
            }
        }
        fail("Write * between \"" + p.text + "\" and \"" + c.text +
             "\": the calculator does not multiply implicitly.");
    }

    // Held by reference, so the tokens and variables must outlive the parser; parseExpression uses
    // it within one statement.
    const std::vector<Token>& tokens_;
    const std::map<std::string, Value, std::less<>>& variables_;
    Date today_;
    std::size_t position_ = 0;
    int depth_ = 0;
};

}  // namespace

Value parseExpression(const std::vector<Token>& tokens,
                      const std::map<std::string, Value, std::less<>>& variables, Date today) {
    return Parser(tokens, variables, today).parse();
}

}  // namespace kestrova::ai::calc
