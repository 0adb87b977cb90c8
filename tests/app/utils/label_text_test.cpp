// A label and its value joined by the language's "label_with_value" text, in one pass.

#include "utils/locale/label_text.h"

#include <gtest/gtest.h>

using namespace vellumora;

TEST(LabelText, FillsThePatternOnceAndFallsBackWithoutOne)
{
    const struct
    {
        const char* pattern;
        const char* label;
        const char* value;
        const char* joined;
    } cases[] = {
        {"{label}: {value}", "Error", "disk full", "Error: disk full"},
        {"{label}\u202F: {value}", "Erreur", "disque plein", "Erreur\u202F: disque plein"},
        {"{value} ← {label}", "A", "B", "B ← A"},
        // Outside text keeps its braces: a value is never read as a placeholder.
        {"{label}: {value}", "Title", "{label} and {value}", "Title: {label} and {value}"},
        {"{label}: {value}", "{value}", "x", "{value}: x"},
        {"{label}: {value}", "Current", "", "Current: "},
        {"{{label}}: {value}", "a", "b", "{a}: b"},
        // An untranslated key (a test's identity translation) still reads as a label.
        {"label_with_value", "Error", "boom", "Error: boom"},
        {"{label} only", "Error", "boom", "Error: boom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabelText::join(QString::fromUtf8(c.pattern), QString::fromUtf8(c.label),
                                  QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.joined))
            << c.pattern;
    }
}
