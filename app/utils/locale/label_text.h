#pragma once

#include <QString>

namespace vellumora {

// A label and its value joined as the interface language joins them: "Error: disk full" in
// English, "Erreur : disque plein" in French, whose colon takes a narrow no-break space before
// it. The join is the "label_with_value" text ("{label}: {value}") of the language.
class LabelText
{
public:
    static constexpr const char* kKey = "label_with_value";

    // `pattern` is the "label_with_value" text as the caller's translation gives it; one without
    // both placeholders (a key that found no text) joins with ": ". Filled in one pass, so braces
    // in the label or the value are kept as they are.
    static QString join(const QString& pattern, const QString& label, const QString& value);
};

} // namespace vellumora
