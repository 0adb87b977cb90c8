#include "ui/games/hangman/hangman_word_layout.h"

#include <QFontMetricsF>
#include <QVariantMap>

#include <cmath>
#include <vector>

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
    // The items, and the words they make between the gaps.
    QVariantList items;
    std::vector<double> widths;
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
            width = std::ceil(metrics.horizontalAdvance(display));
        }
        item.insert(QStringLiteral("width"), width);
        items.append(item);
        widths.push_back(width);
    }
    const auto isGap = [&](qsizetype i) {
        return items[i].toMap().value(QStringLiteral("kind")).toString() == QLatin1String("gap");
    };
    const bool bounded = availableWidth_ > 0;

    QVariantList lines;
    QVariantList line;
    double used = 0;
    const auto place = [&](qsizetype i) {
        used = line.isEmpty() ? widths[std::size_t(i)] : used + kSpacing + widths[std::size_t(i)];
        line.append(items[i]);
    };
    const auto breakLine = [&] {
        if (!line.isEmpty())
            lines.append(QVariant(line));
        line.clear();
        used = 0;
    };
    for (qsizetype i = 0; i < items.size();) {
        if (isGap(i)) {
            // A gap waits for the word after it: at the end of a line it is left out.
            qsizetype end = i + 1;
            while (end < items.size() && !isGap(end))
                ++end;
            double word = 0;
            for (qsizetype k = i + 1; k < end; ++k)
                word += (k > i + 1 ? kSpacing : 0) + widths[std::size_t(k)];
            const double needed = used + kSpacing + widths[std::size_t(i)] + kSpacing + word;
            if (!line.isEmpty() && bounded && end > i + 1 && needed > availableWidth_)
                breakLine();
            else
                place(i);
            ++i;
            continue;
        }
        qsizetype end = i;
        double word = 0;
        while (end < items.size() && !isGap(end)) {
            word += (end > i ? kSpacing : 0) + widths[std::size_t(end)];
            ++end;
        }
        if (!line.isEmpty() && bounded && used + kSpacing + word > availableWidth_ &&
            word <= availableWidth_)
            breakLine();
        for (; i < end; ++i) {
            // Only a word longer than a line breaks inside.
            if (!line.isEmpty() && bounded &&
                used + kSpacing + widths[std::size_t(i)] > availableWidth_)
                breakLine();
            place(i);
        }
    }
    breakLine();
    if (lines == lines_)
        return;
    lines_ = std::move(lines);
    emit linesChanged();
}

} // namespace vellumora
