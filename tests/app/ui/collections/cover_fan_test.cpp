// The picture of a stack's turned covers: what lies where once painted (the front cover over the
// ones behind, their peeking edges, the front one's shadow, the loading box of a cover not yet
// there, rounded corners), at the screen's pixel ratio.

#include "ui/collections/list/cover_fan_item.h"

#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

QImage solidCover(QColor color)
{
    QImage image(60, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A tile's stack: 150 × 200 with 28 around it, the layout of `covers` covers.
CoverFanPicture fanOf(std::vector<QImage> covers, qreal pixelRatio = 1)
{
    const qreal margin = 28;
    const StackLayout layout = CollectionStyle::stackLayout(150, 200, int(covers.size()), 0);
    CoverFanPicture p;
    p.size = QSizeF(150 + 2 * margin, 200 + 2 * margin);
    p.pixelRatio = pixelRatio;
    p.box =
        QRectF(margin + layout.boxX, margin + layout.boxY, layout.coverWidth, layout.coverHeight);
    p.layers = layout.layers;
    p.covers = std::move(covers);
    p.radius = 6;
    p.boxColor = QColor(0xE8, 0xE8, 0xEC);
    p.rimColor = QColor(0, 0, 0, 46);
    p.shadowColor = QColor(0, 0, 0, 40);
    return p;
}

QColor at(const QImage& image, QPointF logical)
{
    return image.pixelColor((logical * image.devicePixelRatio()).toPoint());
}

// Within `tolerance` on every channel: a back cover may lie under the front one's faint shadow.
bool nearColor(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(CoverFan, TheLastCoverLiesInFrontAndTheOnesBehindPeekOut)
{
    const CoverFanPicture p = fanOf(
        {solidCover(Qt::blue), solidCover(Qt::green), solidCover(Qt::yellow), solidCover(Qt::red)});
    for (const qreal ratio : {1.0, 2.0}) {
        CoverFanPicture scaled = p;
        scaled.pixelRatio = ratio;
        const QImage fan = paintCoverFan(scaled);
        ASSERT_EQ(fan.size(), (p.size * ratio).toSize());
        EXPECT_EQ(at(fan, p.box.center()), QColor(Qt::red)) << "front, ratio " << ratio;
        // Row 1 is turned left and moved 15 to the left: its cover shows beyond the box.
        EXPECT_TRUE(nearColor(at(fan, QPointF(p.box.left() - 12, p.box.center().y())), Qt::blue));
        // Row 3 is turned right and moved 8 to the right.
        EXPECT_TRUE(nearColor(at(fan, QPointF(p.box.right() + 5, p.box.center().y())), Qt::yellow));
        // The front cover's shadow falls under it, faint; far away nothing is painted.
        const QColor shadow = at(fan, QPointF(p.box.center().x(), p.box.bottom() + 5));
        EXPECT_GT(shadow.alpha(), 0);
        EXPECT_LT(shadow.alpha(), 40);
        EXPECT_EQ(at(fan, QPointF(2, 2)).alpha(), 0);
    }
}

TEST(CoverFan, ACoverNotThereYetIsItsBoxAndAStraightCoverHasRoundCorners)
{
    const CoverFanPicture waiting = fanOf({QImage(), QImage()});
    const QImage fan = paintCoverFan(waiting);
    EXPECT_EQ(at(fan, waiting.box.center()), waiting.boxColor);

    const CoverFanPicture single = fanOf({solidCover(Qt::red)});
    const QImage straight = paintCoverFan(single);
    EXPECT_EQ(at(straight, single.box.center()), QColor(Qt::red));
    EXPECT_LT(at(straight, single.box.topLeft() + QPointF(0.5, 0.5)).red(), 128)
        << "the corner is cut round";
    const CoverFanPicture none = fanOf({});
    EXPECT_EQ(at(paintCoverFan(none), none.box.center()), none.boxColor) << "one waiting box";
}
