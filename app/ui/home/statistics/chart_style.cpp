/*
 * Applies data, brushes and pens to chart objects that QML passes as plain QObjects, and finds the
 * point nearest to a horizontal position. Each method casts its object first and does nothing, or
 * returns -1, when it has another type. The class keeps no state, so the calls need no order among
 * themselves.
 */
#include "ui/home/statistics/chart_style.h"

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointF>
#include <QXYSeries>

#include <cmath>

namespace vellumora {

namespace {

QList<QPointF> pointsOf(const QVariantList& list)
{
    QList<QPointF> out;
    out.reserve(list.size());
    // An item that does not convert becomes (0, 0) instead of being left out, so the points keep
    // the indexes of the list.
    for (const QVariant& item : list)
        out.append(item.toPointF());
    return out;
}

// A gradient over the painted shape, whatever its size.
QLinearGradient shapeGradient(QPointF from, QPointF to)
{
    // In object mode the coordinates run from 0 to 1 across the shape's bounding box, with y
    // growing downwards: (0, 0) to (0, 1) is top to bottom, (0, 0) to (1, 0) left to right.
    QLinearGradient gradient(from, to);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    return gradient;
}

} // namespace

void ChartStyle::setSlices(QObject* pieSeries, const QVariantList& slices, const QColor& gapColor,
                           qreal gap, qreal fontPixels)
{
    auto* series = qobject_cast<QPieSeries*>(pieSeries);
    if (!series)
        return;
    // The same number of slices are updated in place: a new slice makes its label's text
    // document anew, which is most of what redrawing the ring costs.
    if (series->count() != slices.size()) {
        // The series owns its slices: clear() deletes the old ones and append() takes over the
        // new, so no pointer to a slice may be kept across this.
        series->clear();
        for (qsizetype i = 0; i < slices.size(); ++i)
            series->append(new QPieSlice);
    }
    QFont font;
    font.setBold(true);
    // A font's pixel size must be above zero: 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(fontPixels))));
    // Fetched after the rebuild, so it holds as many slices as the list has entries and the index
    // below fits both.
    const QList<QPieSlice*> shown = series->slices();
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const QVariantMap map = slices[i].toMap();
        QPieSlice* slice = shown[i];
        slice->setLabel(map.value("percent").toString());
        slice->setValue(map.value("count").toReal());
        slice->setColor(QColor(map.value("color").toString()));
        slice->setBorderColor(gapColor);
        slice->setBorderWidth(gap);
        slice->setLabelColor(Qt::white);
        slice->setLabelFont(font);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        // The label's text is set in either case; an entry that is not titled only keeps it from
        // being drawn.
        slice->setLabelVisible(map.value("titled").toBool());
    }
}

void ChartStyle::setPoints(QObject* xySeries, const QVariantList& points)
{
    if (auto* series = qobject_cast<QXYSeries*>(xySeries))
        series->replace(pointsOf(points));
}

void ChartStyle::fillBars(QObject* barSet, const QColor& top, const QColor& bottom)
{
    auto* set = qobject_cast<QBarSet*>(barSet);
    if (!set)
        return;
    QLinearGradient gradient = shapeGradient({0, 0}, {0, 1});
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    set->setBrush(QBrush(gradient));
    // Without this the bars would keep an outline in the pen's own colour around the gradient.
    set->setPen(Qt::NoPen);
}

void ChartStyle::fadeArea(QObject* areaSeries, const QColor& color, qreal topOpacity)
{
    auto* area = qobject_cast<QAreaSeries*>(areaSeries);
    if (!area)
        return;
    QLinearGradient gradient = shapeGradient({0, 0}, {0, 1});
    QColor top = color;
    top.setAlphaF(float(topOpacity));
    // The same colour at zero opacity, not Qt::transparent, which is a black: only the opacity
    // changes on the way down.
    QColor none = color;
    none.setAlphaF(0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, none);
    area->setBrush(QBrush(gradient));
    area->setPen(Qt::NoPen);
}

void ChartStyle::strokeLine(QObject* lineSeries, const QColor& from, const QColor& to, qreal width)
{
    auto* line = qobject_cast<QXYSeries*>(lineSeries);
    if (!line)
        return;
    QLinearGradient gradient = shapeGradient({0, 0}, {1, 0});
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // The gradient is the pen's brush, so it colours the stroke itself.
    QPen pen(QBrush(gradient), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line->setPen(pen);
}

int ChartStyle::nearestPoint(QObject* chart, QObject* series, const QVariantList& points, qreal x,
                             qreal within) const
{
    auto* xy = qobject_cast<QAbstractSeries*>(series);
    if (!chart || !xy)
        return -1;
    int best = -1;
    // Starting at the limit makes it part of the search: a point exactly that far away still
    // counts. With x at 100, a limit of 20 and places 85 and 112, the distances 15 and 12 both
    // pass in turn and the result is 1.
    qreal bestDistance = within;
    for (qsizetype i = 0; i < points.size(); ++i) {
        QPointF place;
        // Called by name because the chart is known here only as a QObject. The series is passed
        // along so that the point is mapped on that series' axes; a chart without such a method
        // ends the search with -1.
        if (!QMetaObject::invokeMethod(chart, "mapToPosition", Q_RETURN_ARG(QPointF, place),
                                       Q_ARG(QPointF, points[i].toPointF()),
                                       Q_ARG(QAbstractSeries*, xy)))
            return -1;
        const qreal distance = std::abs(place.x() - x);
        // On equal distances the later point wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

} // namespace vellumora
