#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// One text role of the active theme, scaled: what a label needs to look like that role.
class ThemeTextStyle : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QFont font READ font NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // A multiple of the font's height.
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
    Q_PROPERTY(int pixelSize READ pixelSize NOTIFY changed)

public:
    using QObject::QObject;

    QFont font() const { return font_; }
    QColor color() const { return color_; }
    double lineHeight() const { return lineHeight_; }
    int pixelSize() const { return font_.pixelSize(); }

    // Notifies only when something differs.
    void set(const QFont& font, const QColor& color, double lineHeight);

signals:
    void changed();

private:
    QFont font_;
    QColor color_;
    double lineHeight_ = 1.0;
};

} // namespace vellumora
