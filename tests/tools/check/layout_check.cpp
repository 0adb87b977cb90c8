// The layout's faults a narrow window shows: popups past the window's edge, rows of controls cut
// short, and floating buttons over what the page lets a user press.
#include "screen_check.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace vellumora::screens {

namespace {

constexpr double kSlack = 1.0; // a pixel of rounding is no fault
// Less than this much of an item under a floating button leaves it as easy to press.
constexpr double kOverlap = 4.0;

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString number(double value)
{
    return QString::number(value, 'f', 0);
}

// Whether the item shows at all: visible, not faded out, and not clipped away by an ancestor;
// `shown` is then the part of it in view.
bool inView(const QQuickItem* item, QRectF& shown)
{
    if (!item->isVisible())
        return false;
    shown = sceneBox(item);
    double opacity = 1.0;
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        opacity *= up->opacity();
        if (up != item && up->clip())
            shown &= sceneBox(up);
    }
    return opacity >= 0.02 && shown.width() > 0 && shown.height() > 0;
}

bool inheritsAny(const QObject* object, std::initializer_list<const char*> types)
{
    return std::any_of(types.begin(), types.end(),
                       [object](const char* type) { return object->inherits(type); });
}

// What a user presses, types into or drags.
bool isInteractive(const QQuickItem* item)
{
    if (!item->isEnabled())
        return false;
    if (inheritsAny(item, {"QQuickAbstractButton", "QQuickMouseArea", "QQuickTextInput",
                           "QQuickTextEdit", "QQuickComboBox", "QQuickSlider", "QQuickSpinBox"}))
        return true;
    const QObjectList& own = item->children();
    return std::any_of(own.begin(), own.end(), [](const QObject* o) {
        return o->inherits("QQuickTapHandler") && o->property("enabled").toBool();
    });
}

void collectFloating(QQuickItem* item, QList<QQuickItem*>& out)
{
    if (!item->isVisible() || item->opacity() < 0.02)
        return;
    if (item->property("floatsOverContent").toBool()) {
        out << item;
        return;
    }
    for (QQuickItem* child : item->childItems())
        collectFloating(child, out);
}

struct Over
{
    const QQuickItem* button;
    QRectF area;
    const QList<QQuickItem*>& floating;
    QRectF window;
    const QString& where;
    QList<Finding>& findings;

    bool floats(const QQuickItem* item) const
    {
        return std::find(floating.begin(), floating.end(), item) != floating.end();
    }

    void visit(const QQuickItem* item)
    {
        if (!item->isVisible() || floats(item))
            return;
        QRectF shown;
        // A surface that takes presses all over the page (a backdrop closing a sheet) is no
        // item the button hides.
        if (isInteractive(item) && inView(item, shown) &&
            shown.width() * shown.height() < window.width() * window.height() / 2) {
            const QRectF both = shown & area;
            if (both.width() >= kOverlap && both.height() >= kOverlap) {
                findings << findingAbout(
                    FindingKind::Covered, item, item->property("text").toString(),
                    QStringLiteral("under %1 at %2,%3 %4×%5 %6")
                        .arg(findingAbout(FindingKind::Covered, button, {}, {}).element,
                             number(both.x()), number(both.y()), number(both.width()),
                             number(both.height()), where));
                return; // what lies inside it is the same item to a user
            }
        }
        for (const QQuickItem* child : item->childItems())
            visit(child);
    }
};

struct Layout
{
    QRectF window;
    QList<Finding> findings;

    // Whether a sideways list wider than it shows says so: a scroll bar shown at rest. Reached by
    // dragging only, a mouse has no bar to take; with a bar shown only while the pointer is on it,
    // the row looks cut at the edge.
    static bool showsSidewaysBar(const QQuickItem* flickable)
    {
        for (const QQuickItem* around :
             {flickable, static_cast<const QQuickItem*>(flickable->parentItem())}) {
            if (!around)
                continue;
            for (const QQuickItem* child : around->childItems()) {
                if (!child->inherits("QQuickScrollBar") ||
                    child->property("orientation").toInt() != Qt::Horizontal)
                    continue;
                // Shown, though perhaps scrolled out of the window with the row's lower edge.
                const auto* handle = child->property("contentItem").value<QQuickItem*>();
                if (handle && child->isVisible() && child->opacity() >= 0.02 &&
                    handle->isVisible() && handle->opacity() >= 0.02)
                    return true;
            }
        }
        return false;
    }

    static bool hasSidewaysBar(const QQuickItem* flickable)
    {
        for (const QQuickItem* around :
             {flickable, static_cast<const QQuickItem*>(flickable->parentItem())}) {
            if (!around)
                continue;
            for (const QQuickItem* child : around->childItems())
                if (child->inherits("QQuickScrollBar") &&
                    child->property("orientation").toInt() == Qt::Horizontal)
                    return true;
        }
        return false;
    }

    // A text that fontSizeMode set smaller than its font keeps the box of the larger size; unless
    // it is centred in that box, its glyphs sit above the row's centre line.
    void checkCentre(const QQuickItem* text, const QQuickItem* row)
    {
        const double top = text->property("topPadding").toDouble();
        const double room = text->height() - top - text->property("bottomPadding").toDouble();
        const double glyphs = text->property("contentHeight").toDouble();
        const int align = text->property("verticalAlignment").toInt();
        const double y = top + (align & Qt::AlignBottom    ? room - glyphs
                                : align & Qt::AlignVCenter ? (room - glyphs) / 2
                                                           : 0);
        const double glyphCentre = text->mapToScene(QPointF(0, y + glyphs / 2)).y();
        const double rowCentre = row->mapToScene(QPointF(0, row->height() / 2)).y();
        if (std::abs(glyphCentre - rowCentre) > 2.0)
            findings << findingAbout(FindingKind::OffCentre, text,
                                     text->property("text").toString(),
                                     QStringLiteral("glyphs centred at %1, their row at %2")
                                         .arg(number(glyphCentre), number(rowCentre)));
    }

    // Whether the pointer is on `item`: a control's own hover, or a hover handler's on it.
    static bool hoveredNow(const QQuickItem* item)
    {
        if (item->property("hovered").toBool())
            return true;
        const QObjectList& own = item->children();
        return std::any_of(own.begin(), own.end(), [](const QObject* o) {
            return o->inherits("QQuickHoverHandler") && o->property("hovered").toBool();
        });
    }

    // A tool tip declared in `item` that shows while the pointer is elsewhere.
    void checkToolTips(const QQuickItem* item)
    {
        for (const QObject* own : item->children()) {
            if (!own->inherits("QQuickToolTip") || !own->property("visible").toBool())
                continue;
            const auto* owner = own->property("parent").value<QQuickItem*>();
            if (owner && !hoveredNow(owner))
                findings << findingAbout(FindingKind::ToolTipStays, owner,
                                         own->property("text").toString(),
                                         QStringLiteral("shown with the pointer elsewhere"));
        }
    }

    void visit(const QQuickItem* item)
    {
        if (!item->isVisible() || item->opacity() < 0.02)
            return;
        checkToolTips(item);
        QRectF shown;
        if (item->inherits("QQuickPopupItem") && inView(item, shown)) {
            const QRectF box = sceneBox(item);
            if (box.left() < window.left() - kSlack || box.top() < window.top() - kSlack ||
                box.right() > window.right() + kSlack || box.bottom() > window.bottom() + kSlack)
                findings << findingAbout(FindingKind::PopupOutside, item, {},
                                         QStringLiteral("%1,%2 %3×%4 in a %5×%6 window")
                                             .arg(number(box.x()), number(box.y()),
                                                  number(box.width()), number(box.height()),
                                                  number(window.width()), number(window.height())));
        }
        if (item->inherits("QQuickFlickable") && inView(item, shown)) {
            const double contentW = item->property("contentWidth").toDouble();
            const int direction = item->property("flickableDirection").toInt();
            const bool sideways =
                direction == 1 || (direction == 0 && item->property("contentHeight").toDouble() <=
                                                         item->height() + kSlack);
            // A pager (one page a swipe) comes with its own way on: dots, next and back.
            const bool pager = item->inherits("QQuickListView") &&
                               item->property("snapMode").toInt() == 2; // ListView.SnapOneItem
            if (sideways && !pager && contentW > item->width() + kSlack && !showsSidewaysBar(item))
                findings << findingAbout(
                    FindingKind::RowCut, item, {},
                    QStringLiteral("%1 wide in %2, %3")
                        .arg(number(contentW), number(item->width()),
                             hasSidewaysBar(item) ? QStringLiteral("its scroll bar hidden at rest")
                                                  : QStringLiteral("scrolled by dragging only")));
        }
        const QQuickItem* parent = item->parentItem();
        if (parent && item->inherits("QQuickText") &&
            inheritsAny(parent, {"QQuickRowLayout", "QQuickRow"}) &&
            item->property("fontSizeMode").toInt() != 0 && inView(item, shown))
            checkCentre(item, parent);
        if (parent && item->inherits("QQuickText") &&
            inheritsAny(parent, {"QQuickRowLayout", "QQuickRow", "QQuickGridLayout"}) &&
            !item->clip() && item->property("elide").toInt() == Qt::ElideNone &&
            item->property("wrapMode").toInt() == 0 &&
            item->property("fontSizeMode").toInt() == 0 && inView(item, shown) &&
            item->property("contentWidth").toDouble() > item->width() + kSlack &&
            !item->property("text").toString().trimmed().isEmpty())
            findings << findingAbout(
                FindingKind::Overlap, item, item->property("text").toString(),
                QStringLiteral("%1 wide in the %2 its row gives it")
                    .arg(number(item->property("contentWidth").toDouble()), number(item->width())));
        if (parent && inheritsAny(parent, {"QQuickRowLayout", "QQuickGridLayout"}) &&
            inheritsAny(item, {"QQuickAbstractButton", "QQuickComboBox"}) && inView(item, shown) &&
            // Squeezed by a row that wants more room than it has, not sized so by its page.
            ((item->width() < item->implicitWidth() - kSlack &&
              parent->implicitWidth() > parent->width() + kSlack) ||
             item->x() + item->width() > parent->width() + kSlack))
            findings << findingAbout(FindingKind::RowCut, item, item->property("text").toString(),
                                     QStringLiteral("%1 of its %2 wide, to %3 in a row of %4")
                                         .arg(number(item->width()), number(item->implicitWidth()),
                                              number(item->x() + item->width()),
                                              number(parent->width())));
        for (const QQuickItem* child : item->childItems())
            visit(child);
    }
};

} // namespace

QList<Finding> checkLayout(QQuickItem* root)
{
    Layout layout{QRectF(0, 0, root->width(), root->height()), {}};
    layout.visit(root);
    return layout.findings;
}

QString scrollName(ScrollAt at)
{
    switch (at) {
    case ScrollAt::Start:
        return QStringLiteral("at the start of scroll");
    case ScrollAt::Middle:
        return QStringLiteral("midway through scroll");
    case ScrollAt::End:
        break;
    }
    return QStringLiteral("at the end of scroll");
}

std::function<void()> scrollTo(QQuickItem* root, ScrollAt at)
{
    QList<std::pair<QPointer<QQuickItem>, double>> were;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickFlickable")) {
            const int direction = item->property("flickableDirection").toInt();
            const double height = item->property("contentHeight").toDouble();
            const double start =
                item->property("originY").toDouble() - item->property("topMargin").toDouble();
            const double end = item->property("originY").toDouble() + height +
                               item->property("bottomMargin").toDouble() - item->height();
            const double now = item->property("contentY").toDouble();
            const double target = at == ScrollAt::Start    ? start
                                  : at == ScrollAt::Middle ? (start + end) / 2
                                                           : end;
            if ((direction & 2 || (direction == 0 && height > item->height() + kSlack)) &&
                end > start + kSlack && std::abs(target - now) > kSlack) {
                were.append({item, now});
                item->setProperty("contentY", target);
            }
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return [were] {
        for (const auto& [item, y] : were)
            if (item)
                item->setProperty("contentY", y);
    };
}

bool hasFloating(QQuickItem* root)
{
    QList<QQuickItem*> floating;
    collectFloating(root, floating);
    return !floating.isEmpty();
}

QList<Finding> checkFloatingOver(QQuickItem* root, ScrollAt at)
{
    const QString where = scrollName(at);
    QList<QQuickItem*> floating;
    collectFloating(root, floating);
    QList<Finding> findings;
    const QRectF window(0, 0, root->width(), root->height());
    for (QQuickItem* button : floating) {
        QRectF area;
        if (!inView(button, area))
            continue;
        // What is drawn before the button, beside it: the page it floats over.
        for (const QQuickItem* below = button; below->parentItem(); below = below->parentItem()) {
            const QQuickItem* parent = below->parentItem();
            const QList<QQuickItem*> siblings = parent->childItems(); // in painting order
            Over over{button, area, floating, window, where, findings};
            for (const QQuickItem* sibling : siblings) {
                if (sibling == below)
                    break;
                over.visit(sibling);
            }
            if (parent == root)
                break;
        }
    }
    return findings;
}

void addUnseen(QList<Finding>& into, const QList<Finding>& found)
{
    for (const Finding& f : found) {
        const bool seen = std::any_of(into.begin(), into.end(), [&f](const Finding& known) {
            return known.kind == f.kind && known.element == f.element;
        });
        if (!seen)
            into << f;
    }
}

} // namespace vellumora::screens
