// The plural rules of translation file headers, by language family: the form each count takes
// and the headers that are refused.

#include "utils/locale/plural_rule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellumora;

namespace {

// One row of the table: the name labels failures, the header is parsed, and the number of forms
// must match its nplurals.
struct Family
{
    const char* name;
    const char* header;
    int forms;
    // Count → form.
    std::vector<std::pair<qint64, int>> expected;
};

TEST(PluralRule, EachLanguageFamilyPicksItsForms)
{
    // In the Polish rule, 22 ends in 2 and 22 % 100 is at least 20, so it takes form 1; 12 also
    // ends in 2, but 12 is neither below 10 nor at least 20, so it falls to form 2. In the last
    // row "!" binds tighter than "*": for n = 1 it gives !(1) * 1 = 0, for n = 2 it gives 1.
    const std::vector<Family> families{
        {"one-other (en, de, es, it, bg, tr)",
         "nplurals=2; plural=(n != 1);",
         2,
         {{0, 1}, {1, 0}, {2, 1}, {11, 1}, {21, 1}, {100000, 1}}},
        {"zero and one singular (fr, pt-BR)",
         "nplurals=2; plural=(n > 1);",
         2,
         {{0, 0}, {1, 0}, {2, 1}, {1000000, 1}}},
        {"three forms by the last digits (pl)",
         "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         3,
         {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {12, 2}, {14, 2}, {21, 2}, {22, 1}, {112, 2}, {0, 2}}},
        {"three forms, one for 21 too (ru, uk)",
         "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
         "(n%100<10 || n%100>=20) ? 1 : 2);",
         3,
         {{1, 0}, {21, 0}, {11, 2}, {3, 1}, {13, 2}, {25, 2}, {101, 0}, {111, 2}}},
        {"six forms, spaces and negation (ar)",
         "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 "
         ": n%100>=11 ? 4 : 5;",
         6,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {11, 4}, {100, 5}, {102, 5}}},
        {"one form (ja)", "nplurals=1; plural=0;", 1, {{0, 0}, {1, 0}, {7, 0}}},
        {"within a whole header, arithmetic and !",
         "Language: xx\nPlural-Forms: nplurals=2; plural=!(n - 1 == 0) * 1;\n",
         2,
         {{1, 0}, {2, 1}}},
    };
    for (const auto& family : families) {
        const auto rule = PluralRule::parse(QString::fromLatin1(family.header));
        // Stops the test here on a refused header, before the empty result is dereferenced.
        ASSERT_TRUE(rule) << family.name;
        EXPECT_EQ(rule->formCount(), family.forms) << family.name;
        for (const auto& [n, form] : family.expected)
            EXPECT_EQ(rule->formFor(n), form) << family.name << ", n = " << n;
    }
}

TEST(PluralRule, MalformedHeadersAreRefused)
{
    // The refusals cover a missing half of the rule, form counts of 0 and 7, and expressions that
    // do not parse: an open bracket, a "?" without its ":", a leftover number, an unknown variable
    // and nothing at all.
    for (const char* header : {
             "",
             "Language: fr\n",
             "nplurals=2;",
             "plural=(n != 1);",
             "nplurals=0; plural=0;",
             "nplurals=7; plural=n;",
             "nplurals=2; plural=(n != 1;",
             "nplurals=2; plural=n ? 1;",
             "nplurals=2; plural=n != 1 1;",
             "nplurals=2; plural=x;",
             "nplurals=2; plural=;",
         }) {
        EXPECT_FALSE(PluralRule::parse(QString::fromLatin1(header))) << header;
    }
}

TEST(PluralRule, AnUndefinedOrOutOfRangeFormGivesTheLastForm)
{
    // For n = 1 the divisor is 0, so no form can be computed and the last of the three, form 2, is
    // given. For n = 2 the quotient is 10, above 3, which picks form 0.
    const auto divides = PluralRule::parse("nplurals=3; plural=10 / (n - 1) > 3 ? 0 : 1;");
    ASSERT_TRUE(divides);
    EXPECT_EQ(divides->formFor(1), 2);
    EXPECT_EQ(divides->formFor(2), 0);
    // With two forms the valid results are 0 and 1; n = 5 evaluates to 5 and is brought back to
    // form 1.
    const auto beyond = PluralRule::parse("nplurals=2; plural=n;");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->formFor(5), 1);
    // A rule built without a header answers these two counts as "n != 1" would: one is singular,
    // zero is plural.
    EXPECT_EQ(PluralRule().formFor(1), 0);
    EXPECT_EQ(PluralRule().formFor(0), 1);
}

} // namespace
