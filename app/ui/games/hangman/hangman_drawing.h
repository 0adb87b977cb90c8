#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The drawing that advances with each wrong guess, in one of two styles: the gallows figure
// ("classic") or a shelf of six books that fall one by one from the left ("books"). Six stages,
// stage k drawn from k wrong guesses on, whatever the game's limit. Repainted when the count,
// the style, the colours or the size change, not on the game's other notifications.
class HangmanDrawing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int errors READ errors WRITE setErrors NOTIFY errorsChanged)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    // The frame's colour (the theme's on-surface) and the figure's (the theme's error).
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY colorsChanged)

public:
    static constexpr int kStages = 6;

    explicit HangmanDrawing(QQuickItem* parent = nullptr);

    int errors() const { return errors_; }
    void setErrors(int errors);
    const QString& mode() const { return mode_; }
    void setMode(const QString& mode);
    const QColor& ink() const { return ink_; }
    void setInk(const QColor& color);
    const QColor& accent() const { return accent_; }
    void setAccent(const QColor& color);

    // Where fallen book i lies: its centre's offset from (cx − 80 + 28 i, shelf − 6) along x and
    // its turn in radians, the same on every repaint.
    struct Fall
    {
        double dx;
        double angle;
    };
    static Fall fallOf(int book);

    void paint(QPainter* painter) override;

signals:
    void errorsChanged();
    void modeChanged();
    void colorsChanged();

private:
    void paintGallows(QPainter* painter) const;
    void paintShelf(QPainter* painter) const;

    int errors_ = 0;
    QString mode_ = QStringLiteral("classic");
    QColor ink_ = Qt::black;
    QColor accent_ = Qt::red;
};

} // namespace vellumora
