#include "utils/locale/plural_rule.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

namespace vellumora {

struct PluralRule::Node
{
    enum class Kind { Count, Number, Not, Negate, Binary, Choice };
    Kind kind = Kind::Number;
    std::string_view op; // for Binary
    qint64 value = 0;    // for Number
    std::array<std::unique_ptr<const Node>, 3> parts;
};

namespace {

using Node = PluralRule::Node;
using NodePtr = std::unique_ptr<const Node>;

std::unique_ptr<Node> makeNode(Node::Kind kind, NodePtr a = {}, NodePtr b = {}, NodePtr c = {})
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->parts = {std::move(a), std::move(b), std::move(c)};
    return node;
}

// Recursive descent in C's precedence order; any error leaves the parser failed.
class ExpressionParser
{
public:
    explicit ExpressionParser(const QByteArray& text) : text_(text) {}

    NodePtr parseAll()
    {
        NodePtr node = choice();
        skipSpace();
        return failed_ || pos_ != text_.size() ? nullptr : std::move(node);
    }

private:
    NodePtr choice()
    {
        NodePtr condition = binary(0);
        if (!take("?"))
            return condition;
        NodePtr then = choice();
        if (!take(":"))
            return fail();
        NodePtr otherwise = choice();
        return makeNode(Node::Kind::Choice, std::move(condition), std::move(then),
                        std::move(otherwise));
    }

    // Levels from the loosest; longer operators first so that "<=" is not read as "<".
    NodePtr binary(std::size_t level)
    {
        static const std::array<std::array<std::string_view, 4>, 6> levels{{
            {"||"},
            {"&&"},
            {"==", "!="},
            {"<=", ">=", "<", ">"},
            {"+", "-"},
            {"*", "/", "%"},
        }};
        if (level == levels.size())
            return unary();
        NodePtr left = binary(level + 1);
        for (bool more = true; more && !failed_;) {
            more = false;
            for (std::string_view op : levels[level]) {
                if (op.empty() || !take(op))
                    continue;
                auto node = makeNode(Node::Kind::Binary, std::move(left), binary(level + 1));
                node->op = op;
                left = std::move(node);
                more = true;
                break;
            }
        }
        return left;
    }

    NodePtr unary()
    {
        if (!peekIs("!=") && take("!"))
            return makeNode(Node::Kind::Not, unary());
        if (take("-"))
            return makeNode(Node::Kind::Negate, unary());
        return primary();
    }

    NodePtr primary()
    {
        if (take("(")) {
            NodePtr inner = choice();
            return take(")") ? std::move(inner) : fail();
        }
        if (take("n"))
            return makeNode(Node::Kind::Count);
        skipSpace();
        qsizetype end = pos_;
        while (end < text_.size() && end - pos_ < 9 && std::isdigit(uchar(text_[end])))
            ++end;
        if (end == pos_)
            return fail();
        auto node = makeNode(Node::Kind::Number);
        node->value = text_.mid(pos_, end - pos_).toLongLong();
        pos_ = end;
        return node;
    }

    void skipSpace()
    {
        while (pos_ < text_.size() && std::isspace(uchar(text_[pos_])))
            ++pos_;
    }

    bool peekIs(std::string_view token)
    {
        skipSpace();
        return QByteArrayView(text_).sliced(pos_).startsWith(
            QByteArrayView(token.data(), qsizetype(token.size())));
    }

    bool take(std::string_view token)
    {
        if (!peekIs(token))
            return false;
        pos_ += qsizetype(token.size());
        return true;
    }

    NodePtr fail()
    {
        failed_ = true;
        return nullptr;
    }

    QByteArray text_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};

// None when a division by zero makes the value undefined.
std::optional<qint64> evaluate(const Node& node, qint64 n)
{
    const auto part = [&](int i) { return evaluate(*node.parts[i], n); };
    switch (node.kind) {
    case Node::Kind::Count:
        return n;
    case Node::Kind::Number:
        return node.value;
    case Node::Kind::Not: {
        const auto v = part(0);
        return v ? std::optional<qint64>(!*v) : std::nullopt;
    }
    case Node::Kind::Negate: {
        const auto v = part(0);
        return v ? std::optional<qint64>(-*v) : std::nullopt;
    }
    case Node::Kind::Choice: {
        const auto condition = part(0);
        if (!condition)
            return std::nullopt;
        return part(*condition ? 1 : 2);
    }
    case Node::Kind::Binary:
        break;
    }
    const std::string_view op = node.op;
    const auto a = part(0);
    if (!a)
        return std::nullopt;
    // The right side of && and || is evaluated only where C would evaluate it.
    if (op == "&&" && !*a)
        return 0;
    if (op == "||" && *a)
        return 1;
    const auto b = part(1);
    if (!b)
        return std::nullopt;
    if (op == "&&" || op == "||")
        return *b != 0;
    if ((op == "/" || op == "%") && *b == 0)
        return std::nullopt;
    if (op == "==")
        return *a == *b;
    if (op == "!=")
        return *a != *b;
    if (op == "<")
        return *a < *b;
    if (op == "<=")
        return *a <= *b;
    if (op == ">")
        return *a > *b;
    if (op == ">=")
        return *a >= *b;
    if (op == "+")
        return *a + *b;
    if (op == "-")
        return *a - *b;
    if (op == "*")
        return *a * *b;
    if (op == "/")
        return *a / *b;
    return *a % *b;
}

} // namespace

PluralRule::PluralRule()
{
    auto one = makeNode(Node::Kind::Number);
    one->value = 1;
    auto rule = makeNode(Node::Kind::Binary, makeNode(Node::Kind::Count), std::move(one));
    rule->op = "!=";
    expression_ = std::move(rule);
}

PluralRule::~PluralRule() = default;
PluralRule::PluralRule(const PluralRule&) = default;
PluralRule& PluralRule::operator=(const PluralRule&) = default;

std::optional<PluralRule> PluralRule::parse(const QString& header)
{
    static const QRegularExpression forms(QStringLiteral(R"(nplurals\s*=\s*(\d+))"));
    static const QRegularExpression plural(QStringLiteral(R"(plural\s*=\s*([^;]+))"));
    const auto formsMatch = forms.match(header);
    const auto pluralMatch = plural.match(header);
    if (!formsMatch.hasMatch() || !pluralMatch.hasMatch())
        return std::nullopt;
    const int count = formsMatch.captured(1).toInt();
    if (count < 1 || count > 6)
        return std::nullopt;
    NodePtr expression = ExpressionParser(pluralMatch.captured(1).trimmed().toLatin1()).parseAll();
    if (!expression)
        return std::nullopt;
    PluralRule rule;
    rule.forms_ = count;
    rule.expression_ = std::move(expression);
    return rule;
}

int PluralRule::formFor(qint64 n) const
{
    const auto form = evaluate(*expression_, n);
    if (!form || *form < 0 || *form >= forms_)
        return forms_ - 1;
    return int(*form);
}

} // namespace vellumora
