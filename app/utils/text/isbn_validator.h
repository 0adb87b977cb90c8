#pragma once

#include <QString>

namespace vellumora {

// ISBNs as users type and paste them.
class IsbnValidator
{
public:
    // The text without any white space and without "-"; everything else stays.
    static QString clean(const QString& text);
    // The digits and capital X of the text: the key under which the catalogue compares ISBNs (a
    // small x counts as any other character).
    static QString key(const QString& text);
    // A valid ISBN-10 (nine digits and a check digit or X, weights 10..1, sum divisible by 11) or
    // ISBN-13 (978 or 979, weights 1 and 3, sum divisible by 10), after cleaning and upper-casing.
    // Only the ASCII digits count as digits.
    static bool isValid(const QString& text);
};

} // namespace vellumora
