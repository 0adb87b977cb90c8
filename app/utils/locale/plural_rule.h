#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vellumora {

// Which plural form of a text a count takes, as a translation file's "Plural-Forms" header
// states it: "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : ...);". The expression is the C
// subset those headers use: n, integers, ! * / % + - < <= > >= == != && || ?: and parentheses.
class PluralRule
{
public:
    // One form for 1, another for every other count.
    PluralRule();
    ~PluralRule();
    PluralRule(const PluralRule&);
    PluralRule& operator=(const PluralRule&);

    // None for a header without both parts, a form count outside 1..6 or an expression that
    // does not parse.
    static std::optional<PluralRule> parse(const QString& header);

    int formCount() const { return forms_; }
    // The index of the form for `n`, always below formCount(); an expression that divides by
    // zero or names a form out of range gives the last form.
    int formFor(qint64 n) const;

    struct Node;

private:
    int forms_ = 2;
    std::shared_ptr<const Node> expression_;
};

} // namespace vellumora
