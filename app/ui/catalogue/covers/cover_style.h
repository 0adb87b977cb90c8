#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vellumora {

class Book;

// The colours and sizes that covers and spines are drawn with, derived from the book alone so
// that a book keeps them from run to run and on every installation; and the eviction of a cover
// before it is replaced. Views reach the same rules through the QML singleton `CoverStyle`.
class CoverStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The eight colours of generated covers, picked by the text hash of a text.
    static QColor colorForText(const QString& text);
    // The text a book's generated cover colour is picked by: its title followed by its id.
    static QString coverText(const QString& title, std::optional<std::int64_t> id);
    // The card cover's hue: |seed| x 137.508 modulo 360.
    static double cardHue(std::int64_t seed);
    // That hue at saturation 0.55 and lightness 0.40 (dark style) or 0.55.
    static QColor cardColor(std::int64_t seed, bool dark);
    // A spine's colour: three draws 0..199 of a generator seeded with the colour seed.
    static QColor spineColorOf(std::int64_t seed);
    // A spine's size: width 60, 66 or 72 and height 220, 232, 244 or 256 by |seed|.
    static QSize spineSizeOf(std::int64_t seed);
    // Drops a cover address before it is replaced or removed: a network address from the own
    // disk cache and from memory, a file path from memory only; an empty address does nothing.
    static void evictCover(const QString& address);
    // The largest pixel size from `largest` down to `smallest` at which `text` in `font` (made
    // bold when `bold`) stands on one line of `width`; `smallest` when none does. Each line of a
    // text with line breaks must fit on its own.
    static int oneLinePixelSize(const QString& text, const QFont& font, bool bold, double width,
                                int largest, int smallest);
    // The same for each word of `text` on its own: the size at which a wrapped name breaks only
    // between words ("Stanisław / Lem", never "Stanisła / w Lem").
    static int wholeWordsPixelSize(const QString& text, const QFont& font, bool bold, double width,
                                   int largest, int smallest);

    Q_INVOKABLE QColor generatedColor(const QString& title, const QVariant& id) const;
    Q_INVOKABLE QColor seedColor(double seed, bool dark) const;
    Q_INVOKABLE QColor spineColor(double seed) const;
    Q_INVOKABLE void evict(const QString& address) const { evictCover(address); }
    Q_INVOKABLE int titlePixelSize(const QString& text, const QFont& font, double width,
                                   int largest, int smallest) const
    {
        return oneLinePixelSize(text, font, true, width, largest, smallest);
    }
    Q_INVOKABLE int wordsPixelSize(const QString& text, const QFont& font, bool bold, double width,
                                   int largest, int smallest) const
    {
        return wholeWordsPixelSize(text, font, bold, width, largest, smallest);
    }
};

} // namespace vellumora
