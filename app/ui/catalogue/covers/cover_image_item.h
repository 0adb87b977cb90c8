#pragma once

#include "services/covers/cover_image_loader.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

// The image layer of a book cover: asks the cover loader for its address once it is shown, at
// its laid-out width times the screen's pixel ratio, paints the image filling its box (cropped,
// or fitted whole), clipped to rounded corners. Going away or changing address withdraws the
// request.
class CoverImageItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CoverImage)
    Q_PROPERTY(QString coverUrl READ coverUrl WRITE setCoverUrl NOTIFY coverUrlChanged)
    Q_PROPERTY(bool usePeerCache READ usePeerCache WRITE setUsePeerCache NOTIFY usePeerCacheChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    // A Gaussian blur of this many logical pixels over the painted image (0: none).
    Q_PROPERTY(qreal blurSigma READ blurSigma WRITE setBlurSigma NOTIFY blurSigmaChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The width the image is decoded at (0 before the request).
    Q_PROPERTY(int decodeWidth READ decodeWidth NOTIFY statusChanged)
    // True when the image comes over the network (it fades in); a file shows at once.
    Q_PROPERTY(bool fromNetwork READ fromNetwork NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    static constexpr qreal kDefaultWidth = 300;

    explicit CoverImageItem(QQuickItem* parent = nullptr);
    ~CoverImageItem() override;

    // (width, or 300 without one) x the pixel ratio, rounded.
    static int decodeWidthFor(std::optional<qreal> width, qreal devicePixelRatio);
    // The part of an image of `image` size that fills a `box` when cropped to it, centred.
    static QRectF coverSourceRect(QSizeF image, QSizeF box);

    QString coverUrl() const { return coverUrl_; }
    void setCoverUrl(const QString& url);
    bool usePeerCache() const { return usePeerCache_; }
    void setUsePeerCache(bool on);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    QString fit() const { return fit_; }
    void setFit(const QString& fit);
    qreal blurSigma() const { return blurSigma_; }
    void setBlurSigma(qreal sigma);
    Status status() const { return status_; }
    int decodeWidth() const { return decodeWidth_; }
    bool fromNetwork() const { return fromNetwork_; }
    // The decoded image (null until it is ready), for items that draw parts of it.
    const QImage& image() const { return image_; }

    void paint(QPainter* painter) override;

signals:
    void coverUrlChanged();
    void usePeerCacheChanged();
    void radiusChanged();
    void fitChanged();
    void blurSigmaChanged();
    void statusChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void restart();
    void setStatus(Status status);
    // The image as painted: blurred (once per image and blur) when a blur is set.
    const QImage& shownImage(qreal scale);
    void paintBackdrop(QPainter* painter, const QRectF& box) const;

    QString coverUrl_;
    bool usePeerCache_ = false;
    qreal radius_ = 0;
    bool fromNetwork_ = false;
    QString fit_ = QStringLiteral("cover");
    qreal blurSigma_ = 0;
    QImage blurredImage_;
    qreal blurredFor_ = 0;
    Status status_ = Status::Null;
    int decodeWidth_ = 0;
    QImage image_;
    CoverImageLoader::Handle ticket_;
    bool requested_ = false;
};

} // namespace vellumora
