/*
 * Judges a drawn page by walking its item tree next to its picture, and tallies what it finds over
 * many pages. A first pass collects the floating elements; a second goes from parent to child,
 * handing down a copy of the clipping, scrolling and opacity met so far, and checks texts,
 * outlines and window edges against it. Positions and properties come from the items, background
 * colours from the pixels, so the picture must show the tree as it stands. Findings from the walk
 * are joined with those of the layout check and go into a tally that tells known faults from new
 * ones. The known list has to be loaded before findings are added, since each is matched on
 * arrival.
 */
#include "screen_check.h"

#include <QFont>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vellumora::screens {

namespace {

constexpr double kSlack = 1.0; // a pixel of rounding is no fault

// Turns an sRGB channel of 0 to 255 into linear light of 0 to 1, since luminances may only be
// added up in linear light. 128 becomes 0.502 and then about 0.216, far less than half.
double channel(double c)
{
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is ignored: a translucent colour
// has to be blended with what lies under it first.
double luminance(QColor c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Straight-line distance in RGB, from 0 to about 441 (black to white). An invalid QColor has the
// channels 0, 0, 0 and so counts as black here.
int distance(QRgb a, QColor b)
{
    const int dr = qRed(a) - b.red(), dg = qGreen(a) - b.green(), db = qBlue(a) - b.blue();
    return int(std::sqrt(double(dr * dr + dg * dg + db * db)));
}

// The colour seen when `over` is painted at strength `alpha` on an opaque `under`. Black at 0.5 on
// white gives 127.5 per channel, rounded to 128.
QColor blend(QColor over, double alpha, QColor under)
{
    const auto mix = [alpha](int a, int b) {
        return int(std::lround(a * alpha + b * (1 - alpha)));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

QString typeName(const QObject* object)
{
    // QML appends such suffixes to the class names of types it builds, with numbers that can
    // differ between runs. Without them "QQuickText_QML_12" reads "Text", and the keys of known
    // findings stay the same.
    static const QRegularExpression generated(QStringLiteral("(_QML(TYPE)?_\\d+)+$"));
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(generated);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

bool isText(const QQuickItem* item)
{
    // inherits() follows the whole class chain, so types derived from Text, such as Label, count
    // too.
    return item->inherits("QQuickText");
}

bool isEditable(const QQuickItem* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A glyph of an icon font, named by its ligature ("menu_book"): a picture, not a text.
bool isIcon(const QQuickItem* item)
{
    const QString family = item->property("font").value<QFont>().family();
    return family.startsWith(QLatin1String("Material Icons")) ||
           family.startsWith(QLatin1String("Material Symbols"));
}

// The part of a text item its glyphs take, in the item's own coordinates.
QRectF paintedRect(const QQuickItem* item)
{
    const double left = item->property("leftPadding").toDouble();
    const double right = item->property("rightPadding").toDouble();
    const double top = item->property("topPadding").toDouble();
    const double bottom = item->property("bottomPadding").toDouble();
    // The alignment shifts below start from the room left inside the padding. In an item 200 wide
    // with 10 of padding on each side, a centred text 100 wide starts at 10 + (180 - 100) / 2 =
    // 50. One 220 wide starts at -10: the negative shift is kept, as it shows that the text sticks
    // out on both sides.
    const double boxW = item->width() - left - right;
    const double boxH = item->height() - top - bottom;
    const double w = item->property("contentWidth").toDouble();
    const double h = item->property("contentHeight").toDouble();
    // In a mirrored (right to left) layout the effective alignment is the one drawn, while
    // `horizontalAlignment` keeps what was set. Items without the property fall back to the
    // latter.
    const QVariant effective = item->property("effectiveHorizontalAlignment");
    const int hAlign =
        (effective.isValid() ? effective : item->property("horizontalAlignment")).toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    double x = left;
    if (hAlign & Qt::AlignRight)
        x += boxW - w;
    else if (hAlign & Qt::AlignHCenter)
        x += (boxW - w) / 2;
    double y = top;
    if (vAlign & Qt::AlignBottom)
        y += boxH - h;
    else if (vAlign & Qt::AlignVCenter)
        y += (boxH - h) / 2;
    return QRectF(x, y, w, h);
}

// The clipping around an item: the area its ancestors let it show in, and the axes along which
// an ancestor scrolls (what lies past the edge there is reached by scrolling).
struct Surround
{
    QRectF shown; // scene coordinates; null: no ancestor clips
    // The innermost clipping item, set together with `shown`, so it is there whenever `shown` is
    // not null.
    const QQuickItem* clipper = nullptr;
    bool scrollsX = false;
    bool scrollsY = false;
    // The product of the opacities from the root down to the item being visited.
    double opacity = 1.0;
    // Set once an overflow is reported, so that the items below do not report the same one again.
    bool overflowReported = false;
};

// The state of one pass over one page. It holds the picture and the rules by reference, so both
// must outlive it. findFloating() has to run before visit(), which looks up `floating` but does
// not fill it.
struct Walk
{
    const QImage& picture;
    const CheckRules& rules;
    // Compared directly with scene rectangles although it starts at 0,0, so the root must lie at
    // the scene's origin, as a window's content item does.
    QRectF window;
    QList<Finding> findings;
    // Elements floating over the content, and where they lie in the window.
    QList<std::pair<const QQuickItem*, QRectF>> floating;

    void findFloating(const QQuickItem* item)
    {
        if (!item->isVisible() || item->opacity() < 0.02)
            return;
        if (item->property("floatsOverContent").toBool()) {
            floating.append(
                {item, item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))});
            // What lies within a floating element belongs to it, so the search does not go deeper.
            return;
        }
        for (const QQuickItem* child : item->childItems())
            findFloating(child);
    }

    // Whether a floating element, other than one that `item` belongs to, lies over `area`.
    bool underFloating(const QQuickItem* item, const QRectF& area) const
    {
        for (const auto& [over, rect] : floating) {
            if (!rect.intersects(area))
                continue;
            bool inside = false;
            // The element's own label lies under its rectangle too. Climbing the visual parents
            // from `item` finds out whether it is part of that element, which then does not count
            // as covering it.
            for (const QQuickItem* up = item; up && !inside; up = up->parentItem())
                inside = up == over;
            if (!inside)
                return true;
        }
        return false;
    }

    static QString nameAround(const QQuickItem* item)
    {
        QString named;
        // Climbs the QObject parents, not the visual ones, starting with the item itself. The
        // result is empty if nothing up the chain has a name.
        for (const QObject* o = item; o && named.isEmpty(); o = o->parent())
            named = o->objectName();
        return named;
    }

    static QString quoted(const QString& text)
    {
        QString shown = text.simplified();
        // 48 characters are kept whole; 49 or more become 47 and an ellipsis, 48 again. The
        // leading space in the result lets callers append it directly, and an empty text adds
        // nothing.
        if (shown.size() > 48)
            shown = shown.left(47) + QChar(0x2026);
        return shown.isEmpty() ? shown : QStringLiteral(" \"%1\"").arg(shown);
    }

    static QString describe(const QQuickItem* item, const QString& text)
    {
        const QString named = nameAround(item);
        return (named.isEmpty() ? QString() : named + QLatin1Char(' ')) + typeName(item) +
               quoted(text);
    }

    void add(FindingKind kind, const QQuickItem* item, const QString& text, const QString& detail)
    {
        findings.append(findingAbout(kind, item, text, detail));
    }

    bool exceeds(const QRectF& inner, const QRectF& outer, bool alongX, bool alongY) const
    {
        // An inner edge has to pass the outer one by more than the slack: against a right edge at
        // 100, 101 is still within and 101.5 is not. An axis whose flag is off is not looked at.
        return (alongX &&
                (inner.left() < outer.left() - kSlack || inner.right() > outer.right() + kSlack)) ||
               (alongY &&
                (inner.top() < outer.top() - kSlack || inner.bottom() > outer.bottom() + kSlack));
    }

    // Whether `painted` reaches past an edge of the window along an axis nothing scrolls: past it
    // itself, or cut by a container that ends at that edge (one that ends inside the window
    // crops on purpose, as a card crops its picture).
    bool pastTheWindow(const QRectF& painted, const Surround& around) const
    {
        const QRectF& clip = around.shown;
        const bool clipped = !clip.isNull();
        // In a window 400 wide, a painting that ends at 450 counts if nothing clips it or if its
        // clip ends at 399 or beyond. With a clip that ends at 300 it does not, as the container
        // crops it well inside the window. Each of the four edges is judged this way on its own.
        return (!around.scrollsX && ((painted.left() < window.left() - kSlack &&
                                      (!clipped || clip.left() <= window.left() + kSlack)) ||
                                     (painted.right() > window.right() + kSlack &&
                                      (!clipped || clip.right() >= window.right() - kSlack)))) ||
               (!around.scrollsY && ((painted.top() < window.top() - kSlack &&
                                      (!clipped || clip.top() <= window.top() + kSlack)) ||
                                     (painted.bottom() > window.bottom() + kSlack &&
                                      (!clipped || clip.bottom() >= window.bottom() - kSlack))));
    }

    // `painted` is where the glyphs are in the item, `scene` the same in the window.
    void checkText(const QQuickItem* item, const QRectF& painted, const QRectF& scene,
                   const Surround& around)
    {
        const QString text = item->property("text").toString();
        if (text.trimmed().isEmpty() || isIcon(item))
            return;
        // Cut down first to what the ancestors show and then to the window, because only that part
        // has pixels to read. The truncation check below gets the uncut rectangles instead, or it
        // would have nothing to compare.
        const QRectF shown = around.shown.isNull() ? scene : scene & around.shown;
        const QRectF onScreen = shown & window;
        if (onScreen.width() < 1 || onScreen.height() < 1)
            return; // scrolled away or hidden by its container
        // An icon's ligature looks much like a key, which is one reason why icons have left above.
        // The rule is optional: with an empty function no text is tested.
        if (rules.isKey && !item->property("outsideText").toBool() && rules.isKey(text.trimmed()))
            add(FindingKind::RawKey, item, text, QStringLiteral("a translation key"));
        // Input fields are left out here, but their contrast is judged like that of other texts.
        if (isText(item))
            checkTruncation(item, painted, scene, text, around);
        if (!underFloating(item, onScreen))
            checkContrast(item, onScreen, text, around.opacity);
    }

    void checkTruncation(const QQuickItem* item, const QRectF& painted, const QRectF& scene,
                         const QString& text, const Surround& around)
    {
        // Excuses only what Text itself reports as truncated. A text cut by a clip further down is
        // reported in spite of it.
        const bool byDesign = item->property("elidesByDesign").toBool();
        if (item->property("truncated").toBool()) {
            if (!byDesign) {
                const int lines = item->property("maximumLineCount").toInt();
                add(FindingKind::Truncated, item, text,
                    item->property("elide").toInt() != 0
                        ? QStringLiteral("elided")
                        : QStringLiteral("cut after %1 lines").arg(lines));
            }
            return;
        }
        // A text can also be cut without knowing it. Its own clip is compared in item coordinates,
        // the ancestors' clip in scene coordinates; in the latter case an axis that scrolls is
        // left out, since the rest can be scrolled into view.
        const QRectF box(0, 0, item->width(), item->height());
        if (item->clip() && exceeds(painted, box, true, true)) {
            add(FindingKind::Truncated, item, text,
                QStringLiteral("clipped by its own box (%1×%2 in %3×%4)")
                    .arg(painted.width(), 0, 'f', 0)
                    .arg(painted.height(), 0, 'f', 0)
                    .arg(box.width(), 0, 'f', 0)
                    .arg(box.height(), 0, 'f', 0));
        } else if (!around.shown.isNull() &&
                   exceeds(scene, around.shown, !around.scrollsX, !around.scrollsY)) {
            add(FindingKind::Truncated, item, text,
                QStringLiteral("cut by %1").arg(describe(around.clipper, QString())));
        }
    }

    void checkContrast(const QQuickItem* item, const QRectF& onScreen, const QString& text,
                       double opacity)
    {
        if (!item->isEnabled())
            return; // disabled controls are exempt
        const QColor ink = item->property("color").value<QColor>();
        // The colour's own alpha times the opacity inherited from the ancestors: ink at 0.8 in a
        // container at 0.5 is drawn at 0.4.
        const double alpha = ink.alphaF() * opacity;
        if (alpha < 0.05)
            return;
        const double dpr = picture.devicePixelRatio();
        // Items are measured in logical units, the picture in device pixels: at a ratio of 2 a
        // text at 10,20 sized 100×16 is read at 20,40 sized 200×32. Cutting to the picture matters
        // because QImage::copy() fills what lies beyond it with zero pixels, which would be
        // counted as background.
        const QRect area =
            QRectF(onScreen.topLeft() * dpr, onScreen.size() * dpr).toRect() & picture.rect();
        if (area.width() < 2 || area.height() < 2)
            return;
        const QColor under = backgroundBehind(picture, area, ink);
        // The text's colour is worked out, not read from the picture: smoothing mixes the edges of
        // glyphs with the background, so thin strokes may hardly show the full colour.
        const QColor seen = blend(ink, alpha, under);
        const QFont font = item->property("font").value<QFont>();
        // pixelSize() is -1 for a font set in points. At 96 dots per inch a point is 4/3 of a
        // pixel, so 12 points count as 16 pixels.
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3;
        const double needed = requiredContrast(size, font.weight());
        const double ratio = contrastRatio(seen, under);
        // The margin matches the two decimals shown: 4.496 reads as 4.50 and passes a need of 4.5,
        // while 4.49 fails.
        if (ratio + 0.005 < needed)
            add(item->property("colorsByDesign").toBool() ? FindingKind::FixedColors
                                                          : FindingKind::Contrast,
                item, text,
                QStringLiteral("%1:1 (%2 on %3, needs %4:1)")
                    .arg(ratio, 0, 'f', 2)
                    .arg(seen.name(), under.name())
                    .arg(needed, 0, 'f', 1));
    }

    // A button or a chip: what is told apart by its outline. Cards and rows that can be tapped
    // are told apart by what they hold; scroll bars by moving.
    static bool isOutlinedControl(const QQuickItem* item)
    {
        // An item delegate is an abstract button as well in Qt Quick Controls, so rows have to be
        // excluded by name; the height limit keeps out large tappable areas.
        return item->inherits("QQuickAbstractButton") && !item->inherits("QQuickItemDelegate") &&
               item->height() <= 64;
    }

    // A control without a fill of its own is told apart by its outline: 3:1 against what lies
    // around it, as for large text. Read from the picture, not the properties: asking a
    // rectangle for its border gives it one, and a transparent rectangle given one is drawn
    // (black) from then on.
    void checkOutline(const QQuickItem* control, const QRectF& shown)
    {
        if (!control->isEnabled())
            return;
        // The background is the rectangle among the control's children that spans it.
        const QQuickItem* background = nullptr;
        // Up to 16 units less than the control still count as spanning it, which leaves room for
        // insets. If several rectangles fit, the last child wins.
        for (const QQuickItem* child : control->childItems())
            if (child->inherits("QQuickRectangle") && child->isVisible() &&
                child->width() >= control->width() - 16 &&
                child->height() >= control->height() - 16)
                background = child;
        if (!background)
            return;
        const QRectF box =
            background->mapRectToScene(QRectF(0, 0, background->width(), background->height())) &
            shown;
        // The strip read outside begins 4 units above the box, so that much room is needed below
        // the window's top edge.
        if (box.width() < 16 || box.height() < 12 || box.top() < window.top() + 4)
            return;
        const double dpr = picture.devicePixelRatio();
        const auto areaOf = [&](QRectF r) {
            return QRectF(r.topLeft() * dpr, r.size() * dpr).toRect() & picture.rect();
        };
        // Along the middle half of the top edge: just outside, the edge itself, and inside; and
        // the bottom edge, which an outline closes too.
        const double left = box.left() + box.width() / 4, width = box.width() / 2;
        // For a box at 100,50 sized 120×40 the strips run from x 130 to 190, clear of rounded
        // corners. Outside covers y 46 to 49, inside 53 to 55 and bottom 89 to 90; the gaps keep
        // the line itself out of the first two.
        const QRect outside = areaOf(QRectF(left, box.top() - 4, width, 3));
        const QRect inside = areaOf(QRectF(left, box.top() + 3, width, 2));
        const QRect bottom = areaOf(QRectF(left, box.bottom() - 1, width, 1));
        if (outside.isEmpty() || inside.isEmpty() || bottom.isEmpty())
            return;
        const QColor under = backgroundBehind(picture, outside, QColor());
        // A line off the pixel grid is drawn over two rows at part strength each: what each row
        // adds to the surrounding colour, added up, is the line's own colour.
        int added[3] = {0, 0, 0};
        // A black line spread over two rows on white shows as 128 in each, which adds -127 twice:
        // 255 - 254 = 1, nearly black again. Either row alone would pass for a mid grey.
        for (int row = -1; row <= 1; ++row) {
            const QRect edge = areaOf(QRectF(left, box.top() + row, width, 1));
            if (edge.isEmpty())
                continue;
            const QColor seen = backgroundBehind(picture, edge, under);
            added[0] += seen.red() - under.red();
            added[1] += seen.green() - under.green();
            added[2] += seen.blue() - under.blue();
        }
        // A line that fills two rows is added twice and would leave the range, and QColor is
        // invalid with a channel outside 0 to 255.
        const QColor line(std::clamp(under.red() + added[0], 0, 255),
                          std::clamp(under.green() + added[1], 0, 255),
                          std::clamp(under.blue() + added[2], 0, 255));
        // Pixels close to the surrounding colour are left out first, so a distinct fill shows up
        // even if it takes only a small share of the strip.
        const QColor fill = backgroundBehind(picture, inside, under);
        // A control with a fill of its own is told apart by it, in the theme's colours.
        if (distance(fill.rgb(), under) >= 8)
            return;
        // No line at all: a text button, told apart by its text alone. A line along the top
        // only is another's edge (a card's border that a header row of the card lies along).
        if (distance(line.rgb(), under) < 8 ||
            distance(backgroundBehind(picture, bottom, fill).rgb(), fill) < 8)
            return;
        const double ratio = contrastRatio(line, under);
        if (ratio + 0.005 < 3.0)
            add(background->property("colorsByDesign").toBool() ? FindingKind::FixedColors
                                                                : FindingKind::Outline,
                control, control->property("text").toString(),
                QStringLiteral("outline %1:1 (%2 on %3, needs 3.0:1)")
                    .arg(ratio, 0, 'f', 2)
                    .arg(line.name(), under.name()));
    }

    // `around` is a copy: what an item changes in it reaches its own children but not its
    // siblings. The item is checked against its ancestors first, and only then are its own
    // scrolling and clip added, as these act on what it holds.
    void visit(const QQuickItem* item, Surround around)
    {
        if (!item->isVisible())
            return;
        // Opacity multiplies down the tree: 0.1 within 0.1 makes 0.01, too faint to see, and the
        // whole branch is skipped.
        around.opacity *= item->opacity();
        if (around.opacity < 0.02)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool text = isText(item) || isEditable(item);
        const QRectF local = text ? paintedRect(item) : QRectF();
        // A painting that keeps room around what it shows (turned corners, a shadow) says how
        // much with `decorationMargin`: what lies inside that room is what counts.
        const double room = text ? 0.0 : item->property("decorationMargin").toDouble();
        const QRectF painted =
            text ? item->mapRectToScene(local) : box.adjusted(room, room, -room, -room);
        if (text)
            checkText(item, local, painted, around);
        if (isOutlinedControl(item) && !underFloating(item, box)) {
            const QRectF shown = around.shown.isNull() ? box : box & around.shown;
            // Both the top and the bottom edge are read, so a control partly scrolled out of its
            // container is left alone; the cut would otherwise be taken for an edge.
            if ((shown & window).width() >= 1 && shown.height() >= 1 &&
                shown.height() >= box.height() - kSlack)
                checkOutline(item, shown);
        }
        // Effects (shadows, glows) and turned paintings (a gradient laid along a diagonal)
        // reach past their box by design; their box is what counts.
        const bool decoration = item->inherits("QQuickShaderEffect") ||
                                item->inherits("QQuickShaderEffectSource") || item->rotation() != 0;
        // Items without this flag draw nothing themselves, such as plain containers. They may
        // reach past the window, and their children are judged one by one.
        const bool paints =
            text || (!decoration && item->flags().testFlag(QQuickItem::ItemHasContents));
        if (paints && !around.overflowReported && painted.width() > 0 && painted.height() > 0) {
            if (pastTheWindow(painted, around)) {
                const QRectF& shown = painted;
                add(FindingKind::Overflow, item,
                    text ? item->property("text").toString() : QString(),
                    QStringLiteral("%1,%2 %3×%4 in a %5×%6 window")
                        .arg(shown.x(), 0, 'f', 0)
                        .arg(shown.y(), 0, 'f', 0)
                        .arg(shown.width(), 0, 'f', 0)
                        .arg(shown.height(), 0, 'f', 0)
                        .arg(window.width(), 0, 'f', 0)
                        .arg(window.height(), 0, 'f', 0));
                around.overflowReported = true;
            }
        }
        if (item->inherits("QQuickFlickable")) {
            const double contentW = item->property("contentWidth").toDouble();
            const double contentH = item->property("contentHeight").toDouble();
            // With the direction left to the Flickable, an axis counts as scrolling only if the
            // content is larger than the view, so a page that merely fits does not excuse an
            // overflow.
            const int direction = item->property("flickableDirection").toInt();
            // Flickable.AutoFlickDirection 0, HorizontalFlick 1, VerticalFlick 2, both 3.
            const bool x = direction == 0 ? contentW > item->width() + kSlack : (direction & 1);
            const bool y = direction == 0 ? contentH > item->height() + kSlack : (direction & 2);
            if (x || y) {
                // Kept once set, so a list that scrolls sideways inside a page that scrolls up and
                // down has both axes open for its items.
                around.scrollsX = around.scrollsX || x;
                around.scrollsY = around.scrollsY || y;
            }
        }
        // A popup past the edge is told as such (checkLayout), once, not as each of its parts.
        if (item->inherits("QQuickPopupItem"))
            around.overflowReported = true;
        if (item->clip()) {
            around.shown = around.shown.isNull() ? box : around.shown & box;
            around.clipper = item;
            // Rectangles that do not meet give a null one, and for the children null would mean
            // that nothing clips them. The walk has to stop here for that reason too.
            if (around.shown.isNull())
                return; // nothing below shows
        }
        for (const QQuickItem* child : item->childItems())
            visit(child, around);
    }
};

} // namespace

Finding findingAbout(FindingKind kind, const QQuickItem* item, const QString& text,
                     const QString& detail)
{
    // Rows numbered by their record ("logEntry_216") stand for one another.
    static const QRegularExpression numbered(QStringLiteral("_\\d+$"));
    // The number is dropped from the key only; the description keeps it, so the reader can still
    // find the row.
    const QString named = Walk::nameAround(item).remove(numbered);
    // With a name the key leaves the text out: a text in "logEntry_216" gives "logEntry Text",
    // whatever it says. Without one the text is needed to tell items of the same type apart.
    const QString key = named.isEmpty() ? typeName(item) + Walk::quoted(text)
                                        : named + QLatin1Char(' ') + typeName(item);
    return {kind, Walk::describe(item, text), detail, key};
}

QString kindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Truncated:
        return QStringLiteral("truncated");
    case FindingKind::Contrast:
        return QStringLiteral("contrast");
    case FindingKind::RawKey:
        return QStringLiteral("raw key");
    case FindingKind::Overflow:
        return QStringLiteral("overflow");
    case FindingKind::FixedColors:
        return QStringLiteral("fixed colours");
    case FindingKind::Covered:
        return QStringLiteral("covered");
    case FindingKind::PopupOutside:
        return QStringLiteral("popup outside");
    case FindingKind::RowCut:
        return QStringLiteral("row cut");
    case FindingKind::Outline:
        return QStringLiteral("outline");
    }
    return {};
}

double contrastRatio(QColor a, QColor b)
{
    // The order of the colours does not matter, as the lighter one goes on top. White on black
    // gives 1.05 / 0.05 = 21, equal colours give 1, and the 0.05 keeps the divisor above zero.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double requiredContrast(double pixelSize, int weight)
{
    // The 0.01 absorbs rounding in sizes converted from points. 16 pixels in bold need 3:1, in
    // regular weight 4.5:1.
    const bool large = pixelSize >= 18 - 0.01 || (pixelSize >= 14 - 0.01 && weight >= QFont::Bold);
    return large ? 3.0 : 4.5;
}

// Finds the most frequent colour by counting pixels in coarse groups, once for all of them and
// once without those near `ink`. `area` is in the picture's own pixels, not logical units.
QColor backgroundBehind(const QImage& picture, QRect area, QColor ink)
{
    // This format has one 32-bit value per pixel, which the cast of each line to QRgb below relies
    // on.
    const QImage pixels = picture.copy(area).convertToFormat(QImage::Format_RGB32);
    struct Bucket
    {
        long long r = 0, g = 0, b = 0, n = 0;
    };
    std::unordered_map<int, Bucket> all, behind;
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = line[x];
            // The upper four bits of each channel form the key, so slightly different shades are
            // counted together. Red 32, green 90, blue 240 give 2, 5, 15 and the key 607.
            const int key = (qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4);
            for (auto* table : {&all, &behind}) {
                if (table == &behind && distance(p, ink) < 40)
                    continue;
                Bucket& b = (*table)[key];
                b.r += qRed(p);
                b.g += qGreen(p);
                b.b += qBlue(p);
                ++b.n;
            }
        }
    }
    long long behindCount = 0;
    for (const auto& [key, b] : behind)
        behindCount += b.n;
    // The count without ink is used if it holds at least a twentieth of the area: 50 of 1000
    // pixels. Below that the text has nearly the colour of its background, and leaving those
    // pixels out would let a few stray ones decide.
    const auto& table =
        behindCount * 20 >= static_cast<long long>(pixels.width()) * pixels.height() ? behind : all;
    const Bucket* best = nullptr;
    for (const auto& [key, b] : table)
        if (!best || b.n > best->n)
            best = &b;
    // Happens for an empty area, where nothing was counted.
    if (!best || best->n == 0)
        return ink;
    // The mean of the group's real pixels, rounded down. The key alone would give the colour only
    // to within 16 steps.
    return QColor(int(best->r / best->n), int(best->g / best->n), int(best->b / best->n));
}

QList<Finding> checkPage(QQuickItem* root, const QImage& picture, const CheckRules& rules)
{
    Walk walk{picture, rules, QRectF(0, 0, root->width(), root->height()), {}, {}};
    // Must come before the walk, which asks for each text and outlined control whether a floating
    // element lies over it.
    walk.findFloating(root);
    walk.visit(root, Surround{});
    return walk.findings + checkLayout(root);
}

void CheckTally::add(const QString& where, const QString& picture, const QList<Finding>& findings)
{
    // Looking up an entry creates it with zero counts, so a route or picture without findings
    // still gets its line in the totals.
    auto& counts = byRoute_[where];
    auto& perPicture = byPicture_[picture];
    for (const Finding& f : findings) {
        ++perPicture[static_cast<std::size_t>(f.kind)];
        // A single arg() call fills all four places at once, so a "%1" inside an element's text is
        // not taken for another place to fill.
        const QString key =
            QStringLiteral("%1 [%2] %3: %4").arg(where, picture, kindName(f.kind), f.key);
        const QString line =
            QStringLiteral("%1 [%2] %3: %4").arg(where, picture, kindName(f.kind), f.element);
        ++counts[static_cast<std::size_t>(f.kind)];
        if (!isFault(f.kind)) {
            // Marked as known although it is on no list, which keeps fresh() from counting it.
            rows_.append({key, line, f, true});
            continue;
        }
        // Each match uses up one listing. A key listed twice and found three times gives two known
        // rows and a new one; found once, it leaves 1 for findingsText() to report. An unlisted
        // key is entered with 0, which reports nothing.
        int& listed = known_[key];
        rows_.append({key, line, f, listed > 0});
        if (listed > 0)
            --listed;
    }
}

// Adds to the counts already there, so loading a list twice doubles it. Blank lines are passed
// over, such as the one that splitting the output of keysText() leaves at its end.
void CheckTally::setKnown(const QStringList& keys)
{
    for (const QString& key : keys)
        if (!key.trimmed().isEmpty())
            ++known_[key.trimmed()];
}

int CheckTally::total() const
{
    return int(std::count_if(rows_.begin(), rows_.end(),
                             [](const Row& r) { return isFault(r.finding.kind); }));
}

// Unlike total(), this also answers for fixed colours when asked for that kind.
int CheckTally::total(FindingKind kind) const
{
    return int(std::count_if(rows_.begin(), rows_.end(),
                             [kind](const Row& r) { return r.finding.kind == kind; }));
}

int CheckTally::fresh() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return !r.known; }));
}

QString CheckTally::findingsText() const
{
    QString out, fixed;
    for (const Row& r : rows_) {
        const QString shown =
            QStringLiteral("%1%2 — %3\n")
                .arg(r.known ? QString() : QStringLiteral("NEW "), r.line, r.finding.detail);
        (isFault(r.finding.kind) ? out : fixed) += shown;
    }
    // What add() has not used up by now, one line for each listing left. Asked for before all
    // pictures are in, it would name faults that are yet to be found.
    for (auto it = known_.begin(); it != known_.end(); ++it)
        for (int i = 0; i < it.value(); ++i)
            out += QStringLiteral("no longer found: %1\n").arg(it.key());
    if (!fixed.isEmpty())
        out += QStringLiteral("\nBelow AA in colours fixed by design (no failure):\n") + fixed;
    return out;
}

QString CheckTally::keysText() const
{
    QStringList keys;
    for (const Row& r : rows_)
        if (isFault(r.finding.kind))
            keys << r.key;
    // Sorted, the list does not depend on the order in which pages were visited. Duplicates stay,
    // since setKnown() counts them.
    keys.sort();
    return keys.join(QLatin1Char('\n')) + (keys.isEmpty() ? "" : "\n");
}

QString CheckTally::totalsText() const
{
    QString out;
    // Takes a function from kind to count, so the same wording serves the stored arrays and the
    // totals computed from the rows.
    const auto counts = [](const auto& count) {
        QStringList parts;
        for (const FindingKind kind : kFindingKinds)
            parts << QStringLiteral("%1 %2").arg(kindName(kind)).arg(count(kind));
        return parts.join(QStringLiteral(", "));
    };
    // Routes come first, then pictures. Every finding is counted in both tables, so the lines of
    // one must not be added to those of the other.
    for (const auto* table : {&byRoute_, &byPicture_}) {
        for (auto it = table->begin(); it != table->end(); ++it) {
            const auto& perKind = it.value();
            out += QStringLiteral("%1: %2\n").arg(it.key(), counts([&perKind](FindingKind k) {
                                                      return perKind[static_cast<std::size_t>(k)];
                                                  }));
        }
    }
    out += QStringLiteral("total: %1 (%2 not known before)\n")
               .arg(counts([this](FindingKind k) { return total(k); }))
               .arg(fresh());
    return out;
}

} // namespace vellumora::screens
