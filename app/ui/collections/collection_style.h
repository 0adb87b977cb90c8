#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <vector>

namespace vellumora {

// One cover of a stack: its row of the fan (1 at the back of a full stack, 4 in front), turned
// by `rotation` degrees (clockwise) about its centre, then moved by dx, dy pixels.
struct StackLayer
{
    int row = 4;
    double rotation = 0;
    double dx = 0;
    double dy = 0;

    bool operator==(const StackLayer&) const = default;
};

// A stack of covers laid out in a W × H space: the layers back to front (one without a cover
// when there is none), the cover box of w × h centred in the space (nothing clipped), and whether
// the count badge (more than one book) and the owned bar (at least one) show.
struct StackLayout
{
    std::vector<StackLayer> layers;
    double coverWidth = 0;
    double coverHeight = 0;
    double boxX = 0;
    double boxY = 0;
    bool showsBadge = false;
    bool showsBar = false;
};

// The owned-of-total bar: its fill (owned / total, limited to 0..1; 0 without books), whether
// it is complete (every book owned, at least one) and its label "owned/total".
struct StackProgress
{
    double ratio = 0;
    bool complete = false;
    QString label;
};

// How collections are drawn: the fan of stacked covers, the placeholder colour of a collection
// without covers and the owned bar, for the stacks of the grouped book list and the collection
// cards. Views reach the same rules through the QML singleton `CollectionStyle`.
class CollectionStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The stack of `coverCount` covers (at most four drawn) for a group of `total` books.
    static StackLayout stackLayout(double width, double height, int coverCount, std::int64_t total);
    // The placeholder colour of a collection: channels 60..199 from a hash of the name's UTF-16
    // code units, fully opaque.
    static QColor colorFromName(const QString& name);
    static StackProgress progress(std::int64_t owned, std::int64_t total);

    // {layers: [{row, rotation, dx, dy}], coverWidth, coverHeight, boxX, boxY, showsBadge,
    // showsBar}
    Q_INVOKABLE QVariantMap stack(double width, double height, int coverCount, double total) const;
    Q_INVOKABLE QColor nameColor(const QString& name) const { return colorFromName(name); }
    // {ratio, complete, label}
    Q_INVOKABLE QVariantMap bar(double owned, double total) const;
};

} // namespace vellumora
