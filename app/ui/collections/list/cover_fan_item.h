#pragma once

#include "services/covers/cover_image_loader.h"
#include "ui/collections/collection_style.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

// What one fan of covers is painted from: plain values, so it can be painted away from the
// interface thread.
struct CoverFanPicture
{
    QSizeF size; // of the whole picture, in logical pixels
    qreal pixelRatio = 1;
    QRectF box;                     // the straight cover box within it
    std::vector<StackLayer> layers; // back to front
    std::vector<QImage> covers;     // one per layer; a null image: the plain loading box
    qreal radius = 4;
    QColor boxColor;    // a cover still loading (or that could not be loaded)
    QColor rimColor;    // the edge of the covers behind the front one
    QColor shadowColor; // the front cover's shadow, at its darkest
};

// The fan: each layer turned about the box's centre and moved, its cover cropped to fill the
// box with rounded corners; the front one over its soft shadow, the ones behind with an edge.
QImage paintCoverFan(const CoverFanPicture& picture);

// The turned covers of a stack as one picture, painted on a worker thread and shown as a single
// texture: a grid of stacks then costs the interface thread one image per stack, where an item
// per turned cover cost it a pass of the software renderer each. The item spans the stack's
// space plus `margin` on every side (room for the turned corners and the shadow); the layout
// is the stack's (CollectionStyle), for the first four `covers`. Covers load through the cover
// loader at the box's width; the picture is painted again as they arrive (at most one painting
// runs, and one more is kept).
class CoverFanItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CoverFan)
    Q_PROPERTY(QStringList covers READ covers WRITE setCovers NOTIFY coversChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY styleChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY styleChanged)
    Q_PROPERTY(QColor boxColor READ boxColor WRITE setBoxColor NOTIFY styleChanged)
    Q_PROPERTY(QColor rimColor READ rimColor WRITE setRimColor NOTIFY styleChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY styleChanged)
    // The layers drawn (1 to 4), whether a picture shows yet, the covers in it and whether it
    // was painted with every cover answered.
    Q_PROPERTY(int layerCount READ layerCount NOTIFY coversChanged)
    Q_PROPERTY(bool painted READ painted NOTIFY paintedChanged)
    Q_PROPERTY(int coversLoaded READ coversLoaded NOTIFY paintedChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY paintedChanged)

public:
    explicit CoverFanItem(QQuickItem* parent = nullptr);
    ~CoverFanItem() override;

    QStringList covers() const { return covers_; }
    void setCovers(const QStringList& covers);
    qreal margin() const { return margin_; }
    void setMargin(qreal margin);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    QColor boxColor() const { return boxColor_; }
    void setBoxColor(const QColor& color);
    QColor rimColor() const { return rimColor_; }
    void setRimColor(const QColor& color);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& color);
    int layerCount() const;
    bool painted() const { return !shown_.isNull(); }
    int coversLoaded() const { return shownLoaded_; }
    bool complete() const { return shownComplete_; }

signals:
    void coversChanged();
    void styleChanged();
    void paintedChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct Slot
    {
        CoverImageLoader::Handle ticket;
        QImage image;
        bool answered = false;
    };

    void restyle();
    void request();
    void paintLater();
    CoverFanPicture picture() const;

    QStringList covers_;
    qreal margin_ = 0;
    qreal radius_ = 4;
    QColor boxColor_ = QColor(0xE8, 0xE8, 0xEC);
    QColor rimColor_ = QColor(0, 0, 0, 46);
    QColor shadowColor_ = QColor(0, 0, 0, 20);
    std::vector<Slot> slots_;
    int decodeWidth_ = 0;
    bool requested_ = false;
    bool painting_ = false;
    bool paintAgain_ = false;
    int generation_ = 0;
    QImage shown_;
    bool textureStale_ = false;
    int shownLoaded_ = 0;
    bool shownComplete_ = false;
};

} // namespace vellumora
