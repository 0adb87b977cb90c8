/*
 * Paints up to four covers as one turned stack on a worker thread and shows the result as a single
 * texture. A change of covers, margin, size or screen clears requested_ and calls polish();
 * updatePolish() then runs request(), which asks the loader for the covers and calls paintLater().
 * That copies all it needs into a CoverFanPicture for paintCoverFan(), and the finished image
 * lands in shown_, from which updatePaintNode() builds its node. generation_ ties the loader's
 * answers to their request, while painting_ and paintAgain_ keep paintings from overlapping.
 */
#include "ui/collections/list/cover_fan_item.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

constexpr int kFanShadowRings = 6;
constexpr qreal kFanShadowBlur = 8;    // how far the shadow reaches beyond the cover
constexpr qreal kFanShadowOffsetY = 4; // and how far down it falls

// The image cropped to fill `target` (its middle kept), as a cover fills its box.
void drawCoverCropped(QPainter& painter, const QRectF& target, const QImage& image)
{
    const QSizeF src = image.size();
    // The larger ratio makes the image cover the target both ways. A 300x300 image in a 100x150
    // target gives max(0.33, 0.5) = 0.5, so 200x300 of it is shown, starting at x = 50.
    const qreal scale = std::max(target.width() / src.width(), target.height() / src.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    const QRectF source((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter.drawImage(target, image, source);
}

} // namespace

QImage paintCoverFan(const CoverFanPicture& picture)
{
    // Rounded up so that a fractional size loses no edge: 120.5 logical pixels at a ratio of 1.5
    // make 180.75, hence 181.
    const QSize pixels(int(std::ceil(picture.size.width() * picture.pixelRatio)),
                       int(std::ceil(picture.size.height() * picture.pixelRatio)));
    // A null image leaves painted() false. The test on the box also matters below: a box of zero
    // size would make drawCoverCropped() divide by a zero scale.
    if (pixels.isEmpty() || picture.box.isEmpty())
        return {};
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(picture.pixelRatio);
    // A new QImage holds undefined pixels, and the space around the turned covers is never painted
    // over.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred on the origin, so that rotate() turns the cover about its own middle.
    const QRectF cover(-picture.box.width() / 2, -picture.box.height() / 2, picture.box.width(),
                       picture.box.height());
    const qreal r = picture.radius;
    for (std::size_t i = 0; i < picture.layers.size(); ++i) {
        const StackLayer& layer = picture.layers[i];
        const bool front = i + 1 == picture.layers.size();
        painter.save();
        // The move comes before the turn, so dx and dy run along the picture's axes and not along
        // the turned cover's.
        painter.translate(picture.box.center() + QPointF(layer.dx, layer.dy));
        painter.rotate(layer.rotation);
        painter.setPen(Qt::NoPen);
        if (front) { // rings fading outwards, as the theme's card shadow
            QColor ring = picture.shadowColor;
            // The rings lie on top of each other: next to the cover all six add up to nearly the
            // full shadow alpha, at the outer edge only the last one, grown by 8, is left.
            ring.setAlphaF(picture.shadowColor.alphaF() / kFanShadowRings);
            painter.setBrush(ring);
            for (int k = 1; k <= kFanShadowRings; ++k) {
                const qreal grow = kFanShadowBlur * k / kFanShadowRings;
                painter.drawRoundedRect(
                    cover.adjusted(-grow, -grow, grow, grow).translated(0, kFanShadowOffsetY),
                    r + grow, r + grow);
            }
        }
        QPainterPath shape;
        shape.addRoundedRect(cover, r, r);
        // Layers beyond the covers given get a null image and so the plain box.
        const QImage& image = i < picture.covers.size() ? picture.covers[i] : QImage();
        if (image.isNull() || image.size().isEmpty()) {
            painter.fillPath(shape, picture.boxColor);
        } else {
            // The inner save and restore confine the rounded clip to the image, so the rim is
            // drawn without it.
            painter.save();
            painter.setClipPath(shape);
            drawCoverCropped(painter, cover, image);
            painter.restore();
        }
        if (!front) {
            // The pen is one wide and centred on its path; moving the path in by 0.5 keeps the
            // whole line within the cover.
            painter.setPen(QPen(picture.rimColor, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(cover.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
        painter.restore();
    }
    painter.end();
    return out;
}

CoverFanItem::CoverFanItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

CoverFanItem::~CoverFanItem() = default;

void CoverFanItem::setCovers(const QStringList& covers)
{
    // Cut before comparing, so a change from the fifth cover on causes no new loading.
    const QStringList drawn = covers.mid(0, 4);
    if (drawn == covers_)
        return;
    covers_ = drawn;
    requested_ = false;
    emit coversChanged();
    // polish() puts the work off to updatePolish(), so several properties set in a row end in one
    // request.
    polish();
}

void CoverFanItem::restyle()
{
    // Colours and radius do not touch the layout, so the loaded images are kept and only the
    // painting is repeated. Before the first request paintLater() does nothing, and the new style
    // is picked up then.
    emit styleChanged();
    paintLater();
}

void CoverFanItem::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, margin_))
        return;
    margin_ = margin;
    // The margin changes the box and with it the decode width, so the covers must be requested
    // again.
    requested_ = false;
    emit styleChanged();
    polish();
}

void CoverFanItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, radius_))
        return;
    radius_ = radius;
    restyle();
}

void CoverFanItem::setBoxColor(const QColor& color)
{
    if (color == boxColor_)
        return;
    boxColor_ = color;
    restyle();
}

void CoverFanItem::setRimColor(const QColor& color)
{
    if (color == rimColor_)
        return;
    rimColor_ = color;
    restyle();
}

void CoverFanItem::setShadowColor(const QColor& color)
{
    if (color == shadowColor_)
        return;
    shadowColor_ = color;
    restyle();
}

int CoverFanItem::layerCount() const
{
    return std::clamp(int(covers_.size()), 1, 4);
}

void CoverFanItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        requested_ = false;
        polish();
    }
}

void CoverFanItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        requested_ = false; // painted and decoded again for the new screen
    if (change == ItemSceneChange || change == ItemVisibleHasChanged ||
        change == ItemDevicePixelRatioHasChanged)
        polish();
}

CoverFanPicture CoverFanItem::picture() const
{
    CoverFanPicture p;
    p.size = size();
    p.pixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1;
    const StackLayout layout = CollectionStyle::stackLayout(
        width() - 2 * margin_, height() - 2 * margin_, int(covers_.size()), 0);
    p.box =
        QRectF(margin_ + layout.boxX, margin_ + layout.boxY, layout.coverWidth, layout.coverHeight);
    p.layers = layout.layers;
    for (const Slot& slot : slots_)
        p.covers.push_back(slot.image);
    p.radius = radius_;
    p.boxColor = boxColor_;
    p.rimColor = rimColor_;
    p.shadowColor = shadowColor_;
    return p;
}

void CoverFanItem::updatePolish()
{
    // While the item is hidden, without a window or too small, requested_ stays false; the
    // polish() calls in itemChange() and geometryChange() bring it back here once that changes.
    if (!requested_ && window() && isVisible() && width() > 2 * margin_ && height() > 2 * margin_)
        request();
}

void CoverFanItem::request()
{
    requested_ = true;
    // Answers to the previous request carry the old number and are ignored from here on.
    ++generation_;
    slots_.clear();
    slots_.resize(std::size_t(covers_.size()));
    const StackLayout layout = CollectionStyle::stackLayout(
        width() - 2 * margin_, height() - 2 * margin_, int(covers_.size()), 0);
    // In device pixels: a box 90 wide on a screen with ratio 2 is decoded at 180.
    decodeWidth_ = int(
        std::lround(layout.coverWidth * (window() ? window()->effectiveDevicePixelRatio() : 1)));
    CoverImageLoader& loader = CoverImageLoader::instance();
    QPointer<CoverFanItem> self(this);
    const int generation = generation_;
    for (int i = 0; i < covers_.size(); ++i) {
        const CoverSource source = loader.resolve(covers_[i]);
        if (covers_[i].isEmpty() || source.kind == CoverSource::Kind::Refused) {
            // Nothing will arrive for this cover, so it counts as answered; otherwise complete()
            // could never become true.
            slots_[std::size_t(i)].answered = true;
            continue;
        }
        // An image already in memory is answered before request() returns.
        CoverImageLoader::Handle ticket =
            loader.request(source, decodeWidth_, false, [self, generation, i](const QImage& image) {
                // The item may be gone, or its slots rebuilt for other covers, by the time an
                // answer comes.
                if (!self || self->generation_ != generation ||
                    std::size_t(i) >= self->slots_.size())
                    return;
                Slot& slot = self->slots_[std::size_t(i)];
                // A later empty answer must not wipe an image that already arrived.
                if (slot.answered && image.isNull())
                    return;
                slot.answered = true;
                slot.image = image;
                self->paintLater();
            });
        slots_[std::size_t(i)].ticket = std::move(ticket);
    }
    // Shows the plain boxes at once, without waiting for a cover, and also covers the case where
    // no cover was requested.
    paintLater();
}

void CoverFanItem::paintLater()
{
    if (!requested_)
        return;
    if (painting_) {
        // However many changes arrive during a painting, one more run afterwards takes them all
        // in.
        paintAgain_ = true;
        return;
    }
    painting_ = true;
    paintAgain_ = false;
    const CoverFanPicture p = picture();
    // Counted now, together with the copy, so that the published state describes this picture and
    // not slots answered while it was being painted.
    int loaded = 0;
    bool complete = true;
    for (const Slot& slot : slots_) {
        loaded += slot.image.isNull() ? 0 : 1;
        complete = complete && slot.answered;
    }
    // As a child of the item the watcher goes with it, and its handler then no longer runs; the
    // worker has its own copy of the picture.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, loaded, complete] {
        watcher->deleteLater();
        painting_ = false;
        shown_ = watcher->result();
        textureStale_ = true;
        shownLoaded_ = loaded;
        shownComplete_ = complete;
        update();
        emit paintedChanged();
        if (paintAgain_)
            paintLater();
    });
    watcher->setFuture(QtConcurrent::run(paintCoverFan, p));
}

QSGNode* CoverFanItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    // textureStale_ is cleared only when a new node is built, so an update for another reason
    // reuses the node and its texture.
    if (shown_.isNull() || textureStale_) {
        // A new picture gets a new node, which takes its texture along when it goes.
        delete node;
        node = nullptr;
    }
    if (shown_.isNull())
        return nullptr;
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(window()->createTextureFromImage(shown_));
        node->setOwnsTexture(true);
        textureStale_ = false;
    }
    // Back to logical pixels: 181 pixels at 1.5 span 120.67, slightly more than the 120.5 asked
    // for, which avoids rescaling the texture.
    node->setRect(QRectF(QPointF(0, 0), QSizeF(shown_.size()) / shown_.devicePixelRatio()));
    return node;
}

} // namespace vellumora
