/*
 * Loads one cover through the shared loader and paints it scaled, clipped and optionally blurred.
 * A change of address or cache choice goes through restart(), which drops the old request and
 * image and schedules a polish. updatePolish() then makes one request as soon as the item is
 * visible, in a window and has a width. The loader's answer stores the image and switches painting
 * on. requested_ keeps later polishes from asking again, and decodeWidth_ tells when a wider box
 * needs a larger decode.
 */
#include "ui/catalogue/covers/cover_image_item.h"

#include "services/covers/cover_header_blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>

namespace vellumora {

CoverImageItem::CoverImageItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
    // Painted only once it holds an image: a software renderer would otherwise fill and copy an
    // empty picture for every cover still loading (a grid's first frame has dozens).
    setFlag(ItemHasContents, false);
}

CoverImageItem::~CoverImageItem() = default;

int CoverImageItem::decodeWidthFor(std::optional<qreal> width, qreal devicePixelRatio)
{
    // A missing, zero or negative width counts as 300, so at a pixel ratio of 1.5 the result is
    // 450.
    const qreal logical = width && *width > 0 ? *width : kDefaultWidth;
    return int(std::lround(logical * devicePixelRatio));
}

QRectF CoverImageItem::coverSourceRect(QSizeF image, QSizeF box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // The larger ratio lets the image cover both sides of the box. For a 200x300 image in a
    // 100x100 box it is max(0.5, 0.33) = 0.5, so a 200x200 part starting at (0, 50) is shown.
    const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return {(image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
            shown.width(), shown.height()};
}

void CoverImageItem::setCoverUrl(const QString& url)
{
    if (url == coverUrl_)
        return;
    coverUrl_ = url;
    emit coverUrlChanged();
    restart();
}

void CoverImageItem::setUsePeerCache(bool on)
{
    if (on == usePeerCache_)
        return;
    usePeerCache_ = on;
    emit usePeerCacheChanged();
    restart();
}

void CoverImageItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, radius_))
        return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void CoverImageItem::setFit(const QString& fit)
{
    if (fit == fit_)
        return;
    fit_ = fit;
    emit fitChanged();
    update();
}

void CoverImageItem::setBlurSigma(qreal sigma)
{
    // A blur of 0 is common, and qFuzzyCompare() is relative and does not work against 0, so both
    // sides are shifted by 1.
    if (qFuzzyCompare(sigma + 1, blurSigma_ + 1))
        return;
    blurSigma_ = sigma;
    blurredImage_ = QImage();
    emit blurSigmaChanged();
    update();
}

const QImage& CoverImageItem::shownImage(qreal scale)
{
    if (blurSigma_ <= 0 || scale <= 0)
        return image_;
    // The blur is given in logical pixels; the image has `1 / scale` of its pixels to each.
    const qreal sigma = blurSigma_ / scale;
    // The result is kept for one sigma in image pixels, so repaints at the same scale reuse it. A
    // blur of 10 at scale 0.5 means sigma 20; resizing the item changes that and blurs again.
    if (blurredImage_.isNull() || !qFuzzyCompare(blurredFor_, sigma)) {
        blurredImage_ = CoverHeaderBlur::blurred(image_, sigma);
        blurredFor_ = sigma;
    }
    return blurredImage_;
}

void CoverImageItem::setStatus(Status status)
{
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged();
}

void CoverImageItem::restart()
{
    ticket_.reset();
    image_ = QImage();
    blurredImage_ = QImage();
    requested_ = false;
    decodeWidth_ = 0;
    setStatus(coverUrl_.isEmpty() ? Status::Null : Status::Loading);
    setFlag(ItemHasContents, false);
    update();
    polish();
}

void CoverImageItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A wider box than the image was decoded for asks again; a narrower one keeps the image. A
    // box that had no width when it was polished (made over several frames) asks once it has one.
    if (!requested_) {
        if (newGeometry.width() > 0 && oldGeometry.width() <= 0)
            polish();
    } else if (window() && decodeWidthFor(newGeometry.width(),
                                          window()->effectiveDevicePixelRatio()) > decodeWidth_) {
        // The present image stays on screen while the wider one loads, because only restart()
        // clears it.
        requested_ = false;
        polish();
    }
}

void CoverImageItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Either change may fulfil the last condition that updatePolish() waits for.
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        polish();
}

void CoverImageItem::updatePolish()
{
    // An unmet condition leaves requested_ false, so a later change of geometry, scene or
    // visibility can try again.
    if (requested_ || coverUrl_.isEmpty() || !isVisible() || !window() || width() <= 0)
        return;
    CoverImageLoader& loader = CoverImageLoader::instance();
    const CoverSource source = loader.resolve(coverUrl_);
    requested_ = true;
    fromNetwork_ = source.kind == CoverSource::Kind::Network;
    if (source.kind == CoverSource::Kind::Refused) {
        setStatus(Status::Error);
        return;
    }
    decodeWidth_ = decodeWidthFor(width(), window()->effectiveDevicePixelRatio());
    // The guarded pointer and the remembered address let a late answer be dropped when the item is
    // gone or has moved on to another cover.
    QPointer<CoverImageItem> self(this);
    const QString asked = coverUrl_;
    ticket_ =
        loader.request(source, decodeWidth_, usePeerCache_, [self, asked](const QImage& image) {
            if (!self || self->coverUrl_ != asked)
                return;
            if (image.isNull()) {
                // When a reload for a wider box fails, the earlier image and its status remain;
                // only an item without an image turns to Error.
                if (self->image_.isNull())
                    self->setStatus(Status::Error);
                return;
            }
            self->image_ = image;
            self->blurredImage_ = QImage();
            self->setStatus(Status::Ready);
            self->setFlag(ItemHasContents, true);
            self->update();
        });
    // decodeWidth and fromNetwork are announced by this signal too, and setStatus() is silent
    // while the status stays Loading.
    emit statusChanged();
}

void CoverImageItem::paintBackdrop(QPainter* painter, const QRectF& box) const
{
    // A cover with transparent parts is printed on paper: what lies under the item (a generated
    // cover, a placeholder colour) must not show through it.
    if (image_.hasAlphaChannel())
        painter->fillRect(box, Qt::white);
}

void CoverImageItem::paint(QPainter* painter)
{
    if (image_.isNull())
        return;
    const QRectF target = boundingRect();
    const QSizeF src = image_.size();
    if (target.isEmpty() || src.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(target, radius_, radius_);
        painter->setClipPath(path);
    }
    if (fit_ == QLatin1String("contain")) {
        // The smaller ratio keeps the whole image visible. A 200x300 image in a 100x100 box is
        // drawn about 67x100, with about 17 free on the left and right.
        const qreal scale = std::min(target.width() / src.width(), target.height() / src.height());
        const QSizeF shown = src * scale;
        const QRectF box(target.x() + (target.width() - shown.width()) / 2,
                         target.y() + (target.height() - shown.height()) / 2, shown.width(),
                         shown.height());
        paintBackdrop(painter, box);
        painter->drawImage(box, shownImage(scale));
        return;
    }
    const QRectF source = coverSourceRect(src, target.size());
    paintBackdrop(painter, target);
    // The source rectangle is in pixels of image_, so the blurred picture has to keep that image's
    // size.
    painter->drawImage(target, shownImage(target.width() / source.width()), source);
}

} // namespace vellumora
