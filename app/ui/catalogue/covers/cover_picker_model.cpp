/*
 * Holds the cover candidates as variant maps for the picker and tracks the page shown. toVariant()
 * builds the maps, and chosenAddress() reads the address back from the current one under the same
 * key, "coverUrl".
 */
#include "ui/catalogue/covers/cover_picker_model.h"

#include <algorithm>

namespace vellumora {

QString CoverPickerModel::sourceLabel(const QString& source)
{
    if (source.contains(QLatin1String("Inventaire")))
        return QStringLiteral("INV");
    if (source.contains(QLatin1String("BNF")))
        return QStringLiteral("BNF");
    if (source.contains(QLatin1String("Google")))
        return QStringLiteral("GB");
    return QStringLiteral("OL");
}

// The tests run in the same order as in sourceLabel(), so a badge's text and colour agree; a new
// source has to be added to both.
QColor CoverPickerModel::sourceColor(const QString& source)
{
    if (source.contains(QLatin1String("Inventaire")))
        return QColor(0xFF4CAF50); // green
    if (source.contains(QLatin1String("BNF")))
        return QColor(0xFFFF9800); // orange
    if (source.contains(QLatin1String("Google")))
        return QColor(0xFFF44336); // red
    return QColor(0xFF2196F3);     // blue
}

QVariantList CoverPickerModel::toVariant(const QList<CoverCandidate>& candidates)
{
    QVariantList list;
    for (const CoverCandidate& c : candidates) {
        list.append(QVariantMap{{"coverUrl", c.coverUrl()},
                                {"source", c.source()},
                                {"label", sourceLabel(c.source())},
                                {"color", sourceColor(c.source())}});
    }
    return list;
}

void CoverPickerModel::setCandidates(const QVariantList& candidates)
{
    candidates_ = candidates;
    // The old index could lie past the end of the new list, and chosenAddress() needs it in range.
    currentIndex_ = 0;
    emit changed();
}

void CoverPickerModel::setCurrentIndex(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs low <= high.
    // With 3 candidates, 7 becomes 2.
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (index == currentIndex_)
        return;
    currentIndex_ = index;
    emit changed();
}

QString CoverPickerModel::counterText() const
{
    if (!showDots())
        return {};
    return QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(count());
}

QString CoverPickerModel::chosenAddress() const
{
    if (candidates_.isEmpty())
        return {};
    return candidates_.at(currentIndex_).toMap().value(QStringLiteral("coverUrl")).toString();
}

} // namespace vellumora
