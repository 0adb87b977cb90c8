/*
 * Fills the two placeholders of a translated pattern in a single left-to-right scan, copying the
 * text between them unchanged.
 */
#include "utils/locale/label_text.h"

namespace vellumora {

QString LabelText::join(const QString& pattern, const QString& label, const QString& value)
{
    static const QString labelMark = QStringLiteral("{label}");
    static const QString valueMark = QStringLiteral("{value}");
    if (!pattern.contains(labelMark) || !pattern.contains(valueMark))
        return label + QStringLiteral(": ") + value;
    QString out;
    qsizetype from = 0;
    for (qsizetype open = pattern.indexOf(QLatin1Char('{')); open >= 0;
         open = pattern.indexOf(QLatin1Char('{'), open + 1)) {
        const QStringView rest = QStringView(pattern).mid(open);
        const bool isLabel = rest.startsWith(labelMark);
        if (!isLabel && !rest.startsWith(valueMark))
            continue;
        out += QStringView(pattern).mid(from, open - from);
        out += isLabel ? label : value;
        from = open + (isLabel ? labelMark : valueMark).size();
        // The loop searches from open + 1, so this resumes right after the placeholder: "{label}"
        // at 0 sets from to 7 and open to 6, and the search goes on at 7.
        open = from - 1;
    }
    out += QStringView(pattern).mid(from);
    return out;
}

} // namespace vellumora
