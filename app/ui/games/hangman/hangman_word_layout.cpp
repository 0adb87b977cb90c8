/*
 * Packs the characters of the hangman word greedily into lines for the word display. Each setter
 * that gets a new value stores it, announces the input and runs the layout again, which builds all
 * lines anew and replaces the old ones only when they differ.
 */
#include "ui/games/hangman/hangman_word_layout.h"

#include <QFontMetricsF>
#include <QVariantMap>

#include <cmath>

namespace vellumora {

HangmanWordLayout::HangmanWordLayout(QObject* parent) : QObject(parent) {}

void HangmanWordLayout::setChars(const QVariantList& chars)
{
    if (chars == chars_)
        return;
    chars_ = chars;
    emit inputChanged();
    relayout();
}

void HangmanWordLayout::setAvailableWidth(double width)
{
    if (qFuzzyCompare(width, availableWidth_))
        return;
    availableWidth_ = width;
    emit inputChanged();
    relayout();
}

void HangmanWordLayout::setTextFont(const QFont& font)
{
    if (font == textFont_)
        return;
    textFont_ = font;
    emit inputChanged();
    relayout();
}

void HangmanWordLayout::relayout()
{
    const QFontMetricsF metrics(textFont_);
    QVariantList lines;
    QVariantList line;
    double used = 0;
    for (const QVariant& value : chars_) {
        const QVariantMap position = value.toMap();
        const QString display = position.value(QStringLiteral("display")).toString();
        QVariantMap item{{QStringLiteral("text"), display},
                         {QStringLiteral("revealed"), position.value(QStringLiteral("revealed"))}};
        double width = 0;
        if (position.value(QStringLiteral("letter")).toBool()) {
            item.insert(QStringLiteral("kind"), QStringLiteral("letter"));
            width = kSlotWidth;
        } else if (display == QLatin1String(" ")) {
            item.insert(QStringLiteral("kind"), QStringLiteral("gap"));
            width = kGapWidth;
        } else {
            item.insert(QStringLiteral("kind"), QStringLiteral("text"));
            // Rounded up to whole units, so the item is never narrower than the text it holds.
            width = std::ceil(metrics.horizontalAdvance(display));
        }
        item.insert(QStringLiteral("width"), width);
        // The spacing counts only between items. With 100 available, slots of 28 reach 28, 60 and
        // 92; a fourth would need 124 and starts the next line at 28.
        const double needed = line.isEmpty() ? width : used + kSpacing + width;
        // An item wider than the whole line still gets a line of its own, as an empty line never
        // breaks. Until a width above 0 is set, everything stays on one line.
        if (!line.isEmpty() && availableWidth_ > 0 && needed > availableWidth_) {
            lines.append(QVariant(line));
            line.clear();
            used = width;
        } else {
            used = needed;
        }
        line.append(item);
    }
    if (!line.isEmpty())
        lines.append(QVariant(line));
    if (lines == lines_)
        return;
    lines_ = std::move(lines);
    emit linesChanged();
}

} // namespace vellumora
