#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// What the statistics' charts set up from C++: the QML chart types are the chart library's own
// series and sets, whose slices, point lists and gradient brushes QML cannot give them directly.
class ChartStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ChartStyle(QObject* parent = nullptr) : QObject(parent) {}

    // Replaces the pie series' slices with `slices` ({count, percent, color, titled}): the
    // percentage inside in white bold, the gaps between slices as borders of `gapColor`.
    Q_INVOKABLE void setSlices(QObject* pieSeries, const QVariantList& slices,
                               const QColor& gapColor, qreal gap, qreal fontPixels);
    // Replaces an XY series' points with a list of points.
    Q_INVOKABLE void setPoints(QObject* xySeries, const QVariantList& points);
    // A bar set filled with a top-to-bottom gradient of each bar.
    Q_INVOKABLE void fillBars(QObject* barSet, const QColor& top, const QColor& bottom);
    // An area filled with `color`, from `topOpacity` at its top down to nothing; no outline.
    Q_INVOKABLE void fadeArea(QObject* areaSeries, const QColor& color, qreal topOpacity);
    // A line stroked with a left-to-right gradient, `width` wide with round ends.
    Q_INVOKABLE void strokeLine(QObject* lineSeries, const QColor& from, const QColor& to,
                                qreal width);
    // The index of the point among `points` whose place on `chart` is horizontally nearest to
    // `x` and within `within` pixels of it; -1 when none is.
    Q_INVOKABLE int nearestPoint(QObject* chart, QObject* series, const QVariantList& points,
                                 qreal x, qreal within) const;
};

} // namespace vellumora
