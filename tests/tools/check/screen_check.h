#pragma once

// Looks over a rendered page for what reads as broken: a text cut short (elided, past its line
// limit or clipped by its box or container), a text too faint against the pixels behind it, a
// control without a fill of its own whose outline does not stand out 3:1 from what surrounds it, a
// translation key shown as it is, and an element that sticks out of the window. Test tooling.
//
// A text that elides outside text by design (a title on a grid tile) says so by declaring
// `property bool elidesByDesign: true`; its elision is then no finding. A painting that spans room
// around what it shows (for a shadow or turned corners) declares that room as
// `property real decorationMargin`; only what lies inside it can stick out of the window. A text
// whose colours are fixed by design (white on a generated cover's hue, a label in the brand
// colour) declares `property bool colorsByDesign: true`: its low contrast is counted apart, as
// "fixed colours", and is no failure; so does a control's background whose outline and the page
// around it are both fixed. An element that floats over the page's content (a floating button)
// declares `property bool floatsOverContent: true`: a text of the page it lies over shows its
// colours on the element's, not its own background, so its contrast is not judged there. A text
// that shows outside data as it comes (an operation's entity type, "book") declares
// `property bool outsideText: true`: it is never taken for a translation key.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <functional>

class QQuickItem;

namespace vellumora::screens {

enum class FindingKind {
    Truncated,
    Contrast,
    RawKey,
    Overflow,
    FixedColors,
    // A floating button over an interactive item at the end of scroll: it is never clear.
    Covered,
    // A popup reaching past the window's edge.
    PopupOutside,
    // A row of controls cut short: a control squeezed below its size by its row, or a row that
    // scrolls sideways without a scroll bar shown at rest (none a mouse can take, or one shown
    // only while the pointer is on it: the row looks cut at the edge).
    RowCut,
    // The outline of a control without a fill of its own, below 3:1 against what surrounds it.
    Outline,
    // A text set smaller to fit its room (a bar's title) whose glyphs leave its row's centre
    // line: the smaller size kept the taller box's top.
    OffCentre,
    // A tool tip shown while the pointer is not on the control it names.
    ToolTipStays,
    // A text in a row wider than the room the row gives it, neither elided, wrapped nor
    // clipped: its glyphs run on over what follows it.
    Overlap,
};
inline constexpr std::array kFindingKinds = {
    FindingKind::Truncated,    FindingKind::Contrast,     FindingKind::RawKey,
    FindingKind::Overflow,     FindingKind::FixedColors,  FindingKind::Covered,
    FindingKind::PopupOutside, FindingKind::RowCut,       FindingKind::Outline,
    FindingKind::OffCentre,    FindingKind::ToolTipStays, FindingKind::Overlap};

// Whether a finding of `kind` is a fault; a text or an outline below AA with colours fixed by
// design is not.
inline constexpr bool isFault(FindingKind kind)
{
    return kind != FindingKind::FixedColors;
}

QString kindName(FindingKind kind);

struct Finding
{
    FindingKind kind;
    // The element: its nearest object name, its type and its text.
    QString element;
    QString detail;
    // The element as the list of known findings names it: its nearest object name and type, or
    // its type and text when nothing around it has a name.
    QString key;
};

// A finding about `item` (showing `text`, if any), named as the list of known findings names it.
Finding findingAbout(FindingKind kind, const QQuickItem* item, const QString& text,
                     const QString& detail);

// WCAG AA: 4.5:1 for body text, 3:1 for large text (18 px, or 14 px bold).
double contrastRatio(QColor a, QColor b);
double requiredContrast(double pixelSize, int weight);

// The colour most of `area` of `picture` shows, leaving out the pixels close to `ink` (the text's
// own glyphs) unless nearly all of them are.
QColor backgroundBehind(const QImage& picture, QRect area, QColor ink);

struct CheckRules
{
    // Whether a shown text is a translation key rather than its text.
    std::function<bool(const QString&)> isKey;
};

// Every finding of the items under `root` (a window's content item), with `picture` the window
// as it was just drawn.
QList<Finding> checkPage(QQuickItem* root, const QImage& picture, const CheckRules& rules);

// The layout's own faults under `root`, found without the picture: popups past the window's edge,
// rows cut short, shrunk titles off their row's centre and tool tips of controls the pointer is
// not on. checkPage includes them.
QList<Finding> checkLayout(QQuickItem* root);

// Where the floating check scrolls the lists to: a button must be clear of what a user presses at
// every position, not only once the last row has scrolled out from under it.
enum class ScrollAt { Start, Middle, End };
inline constexpr ScrollAt kScrollPositions[] = {ScrollAt::Start, ScrollAt::Middle, ScrollAt::End};

// Scrolls every list and page under `root` that scrolls up and down to `at`, and gives back
// what returns them to where they were. A list lays out what it shows there a frame later,
// so the floating check follows a wait; a list whose estimated length grew then is scrolled
// again (calling this again does it).
std::function<void()> scrollTo(QQuickItem* root, ScrollAt at);

// The interactive items under a floating button (`floatsOverContent`) of `root`, as it is now,
// after scrollTo(`at`), which the findings name.
QList<Finding> checkFloatingOver(QQuickItem* root, ScrollAt at);
// Adds to `into` the findings of `found` about items it does not name yet: an item covered at
// several positions is one fault.
void addUnseen(QList<Finding>& into, const QList<Finding>& found);
// Whether a floating button shows under `root` (else there is nothing to scroll for).
bool hasFloating(QQuickItem* root);

// Findings gathered over many pictures: counted by kind and by route, and written out.
//
// Findings already known (a list of their keys, one a line, as keysText() writes them; a key
// listed twice stands for two findings) are told apart from new ones: they are still counted and
// listed, but only new ones count as a failure. A known key no longer found is listed too, so
// the list can shrink as they are mended. Texts in fixed colours are counted and listed in a
// section of their own, never as a failure, and are no known findings.
class CheckTally
{
public:
    // `where` is the route; `picture` names the theme, language and width.
    void add(const QString& where, const QString& picture, const QList<Finding>& findings);
    void setKnown(const QStringList& keys);
    // The faults found.
    int total() const;
    int total(FindingKind kind) const;
    // The faults not among the known ones.
    int fresh() const;
    // One line per fault (new ones marked), the known keys no longer found, then the texts in
    // fixed colours.
    QString findingsText() const;
    // Per route, then per theme, language and width, the count of each kind; then the totals by
    // kind.
    QString totalsText() const;
    // The key of every fault, sorted: a list of known findings.
    QString keysText() const;

private:
    struct Row
    {
        QString key;
        QString line; // the key with the element's text
        Finding finding;
        bool known = false;
    };
    QList<Row> rows_;
    QMap<QString, int> known_; // key → how many times it is listed, less those found
    QMap<QString, std::array<int, kFindingKinds.size()>> byRoute_;
    QMap<QString, std::array<int, kFindingKinds.size()>> byPicture_;
};

} // namespace vellumora::screens
