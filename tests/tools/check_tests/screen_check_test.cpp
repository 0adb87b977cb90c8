// The page check over small scenes, each showing one fault (or a look-alike that is none), drawn
// in a real window as the screens tool draws the application.
#include "check/screen_check.h"
#include "check/settle.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vellumora::screens {
namespace {

// The texts are raw pointers to string literals, which outlive the run, so a copied case stays
// valid. A scene that must give no finding has an empty `expected`.
struct SceneCase
{
    // Becomes the last part of the test's name, so Google Test requires it to be unique among the
    // scenes and made of letters, digits and underscores.
    const char* name;
    const char* body; // the items inside a 400×300 white page
    // Compared as a list, so order and repeats count: two squeezed buttons give Truncated twice
    // and then RowCut twice. What a floating button covers comes last, since check() appends it
    // after the findings of the page itself.
    QList<FindingKind> expected;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// SceneCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SceneCase& scene, std::ostream* out)
{
    *out << scene.name;
}

// Keeps order and duplicates and drops the wording, so a scene states what kind of fault it shows
// and how many times, but not the exact element or detail text.
QList<FindingKind> kindsOf(const QList<Finding>& findings)
{
    QList<FindingKind> kinds;
    for (const Finding& f : findings)
        kinds << f.kind;
    return kinds;
}

// Since the comparison looks at kinds alone, this is where a failure tells which element was found
// and why: one line a finding.
std::string describe(const QList<Finding>& findings)
{
    std::string out;
    for (const Finding& f : findings)
        out += (kindName(f.kind) + ": " + f.element + " — " + f.detail + "\n").toStdString();
    return out;
}

// Google Test builds a new fixture for each case, so a scene gets its own engine and window, and a
// popup or focus left behind by one scene can't reach the next.
class ScreenCheckTest : public ::testing::TestWithParam<SceneCase>
{
protected:
    // Builds the scene, shows it, takes its picture and runs the checks, in that order: the checks
    // need items that are laid out and a picture of the same moment. The page lives no longer than
    // this call, so the findings are what is left of it for the caller.
    QList<Finding> check(const char* body)
    {
        QQmlComponent component(&engine_);
        component.setData(QByteArray("import QtQuick\nimport QtQuick.Controls.Basic\n"
                                     "import QtQuick.Layouts\n"
                                     "Rectangle { width: 400; height: 300; "
                                     "color: \"white\"\n") +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/scene.qml")));
        // create() hands the object to the caller, so it is held here. Being declared after
        // `component`, it is destroyed before it.
        std::unique_ptr<QObject> made(component.create());
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a list. The empty list below may equal what a scene expects, but
        // the test has failed by then, with the QML error in its message.
        EXPECT_TRUE(made) << component.errorString().toStdString();
        if (!made)
            return {};
        auto* page = qobject_cast<QQuickItem*>(made.get());
        // The same size as the page, so the window's edge is the page's edge: a rectangle at x 300
        // and 200 wide ends at 500, which is 100 past it.
        window_.resize(400, 300);
        // Sets the visual parent, which is what gets the page drawn. Ownership does not move with
        // it: `made` still deletes the page.
        page->setParentItem(window_.contentItem());
        window_.show();
        // Runs the event loop until the window is exposed or the wait times out. A timeout is
        // recorded as a failure and the checks still go on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // The popup scenes open theirs from a 1 ms Timer, which needs a running event loop to
        // fire; qWait runs one, where a plain sleep would not. A scene that takes longer to get
        // ready needs a longer wait here.
        QTest::qWait(30); // popups the scene opens once shown
        // Taken right before checkPage with no event loop run in between, so the picture and the
        // items describe the same state.
        const QImage picture = window_.grabWindow();
        // Starts from the window's content item and not from the page, because a Popup is drawn in
        // the window's overlay and not among the page's items. The isKey given here knows a single
        // key, the one used by the two scenes about raw keys; a new scene with another key has to
        // add it here.
        QList<Finding> found =
            checkPage(window_.contentItem(), picture,
                      {.isKey = [](const QString& t) { return t == "library_empty_title"; }});
        // As the screens tool does: what a floating button lies over at the start, the middle
        // and the end of scroll.
        if (hasFloating(window_.contentItem())) {
            // Gathered apart from `found`, so that addUnseen compares covered controls with one
            // another across the scroll positions. A page that does not scroll shows the need: its
            // one button lies under the floating one at all three positions and is still expected
            // once.
            QList<Finding> covered;
            // With 40 px rows and a floating button from y 228 to 284, the start covers rows 5 to
            // 7 (200 to 320). At the end the list has scrolled 800 - 300 = 500, so the button lies
            // over 728 to 784, which is rows 18 and 19. With a bottom margin of 88 the end is at
            // 588, the button lies over 816 to 872, and the last row, ending at 800, is clear.
            for (const ScrollAt at : kScrollPositions) {
                // `back` is kept until the check below has run, as that check has to see the page
                // in its scrolled state.
                const std::function<void()> back = scrollTo(window_.contentItem(), at);
                // A ListView creates its rows as they come into view, so the event loop gets time
                // to make and place them before they are checked.
                QTest::qWait(50);
                addUnseen(covered, checkFloatingOver(window_.contentItem(), at));
                // Called inside the loop, so a position is finished with before the next one is
                // set, and the last one before the page is taken down.
                back();
            }
            // Appended at the end, which fixes the order scenes have to write: findings of the
            // page first, Covered after them.
            found += covered;
        }
        // Takes the page out of the window while both are alive; `made` deletes it as the function
        // returns.
        page->setParentItem(nullptr);
        return found;
    }

    // Declared before the window, so it is destroyed after it. The pages made with it are gone
    // sooner still, at the end of check().
    QQmlEngine engine_;
    QQuickWindow window_;
};

// Runs once for each SceneCase listed below. A new rule of the page check is best given two
// scenes, one that breaks it and a look-alike that does not, as the pairs below do.
TEST_P(ScreenCheckTest, FindsWhatTheSceneShows)
{
    const QList<Finding> found = check(GetParam().body);
    // The text after << is built only when the lists differ, so passing scenes don't pay for it.
    EXPECT_EQ(kindsOf(found), GetParam().expected) << describe(found);
}

using K = FindingKind;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Scenes, ScreenCheckTest, ::testing::Values(
    SceneCase{"readable_text", R"(
        Text { x: 10; y: 10; width: 380; wrapMode: Text.WordWrap; color: "#222222"
               text: "A caption that wraps onto a second line when it needs to, whole" })", {}},
    SceneCase{"elided_label", R"(
        Text { x: 10; y: 10; width: 60; elide: Text.ElideRight; color: "black"
               text: "A rather long caption" })", {K::Truncated}},
    SceneCase{"elided_by_design", R"(
        Text { x: 10; y: 10; width: 60; elide: Text.ElideRight; color: "black"
               property bool elidesByDesign: true; text: "A title on a tile" })", {}},
    SceneCase{"past_its_line_limit", R"(
        Text { x: 10; y: 10; width: 80; wrapMode: Text.WordWrap; maximumLineCount: 2
               color: "black"; text: "one two three four five six seven eight nine" })",
        {K::Truncated}},
    SceneCase{"clipped_by_its_box", R"(
        Text { x: 10; y: 10; width: 50; clip: true; color: "black"; text: "Clipped words" })",
        {K::Truncated}},
    SceneCase{"cut_by_its_container", R"(
        Item { x: 10; y: 10; width: 60; height: 30; clip: true
               Text { color: "black"; text: "Longer than its box" } })", {K::Truncated}},
    SceneCase{"rows_scrolled_past_a_list", R"(
        ListView { anchors.fill: parent; clip: true; model: 40
                   delegate: Text { height: 24; color: "black"; text: "Row " + index } })", {}},
    SceneCase{"faint_body_text", R"(
        Text { x: 10; y: 10; color: "#aaaaaa"; font.pixelSize: 14; text: "Faint words" })",
        {K::Contrast}},
    SceneCase{"faint_through_opacity", R"(
        Text { x: 10; y: 10; color: "#555555"; opacity: 0.4; font.pixelSize: 14
               text: "Dimmed words" })", {K::Contrast}},
    SceneCase{"white_on_a_bright_tile", R"(
        Rectangle { x: 10; y: 10; width: 200; height: 60; color: "#f2c744"
                    Text { anchors.centerIn: parent; color: "white"; font.pixelSize: 14
                           text: "Summer reads" } })", {K::Contrast}},
    SceneCase{"white_on_a_bright_tile_by_design", R"(
        Rectangle { x: 10; y: 10; width: 200; height: 60; color: "#f2c744"
                    Text { anchors.centerIn: parent; color: "white"; font.pixelSize: 14
                           property bool colorsByDesign: true; text: "Summer reads" } })",
        {K::FixedColors}},
    SceneCase{"readable_text_by_design_is_no_finding", R"(
        Text { x: 10; y: 10; color: "#222222"; property bool colorsByDesign: true
               text: "Dark enough" })", {}},
    SceneCase{"page_text_under_a_floating_button", R"(
        Text { x: 10; y: 10; color: "#4ade80"; font.pixelSize: 14; text: "Faint under the button" }
        Rectangle { x: 40; y: 0; width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true
                    Text { anchors.centerIn: parent; color: "white"; font.pixelSize: 24
                           font.bold: true; text: "+" } })", {}},
    SceneCase{"faint_text_beside_a_floating_button", R"(
        Text { x: 10; y: 10; color: "#4ade80"; font.pixelSize: 14; text: "Faint" }
        Rectangle { x: 200; y: 100; width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true })", {K::Contrast}},
    SceneCase{"grey_enough_when_large", R"(
        Text { x: 10; y: 10; color: "#949494"; font.pixelSize: 24; text: "Large heading" })", {}},
    SceneCase{"same_grey_too_faint_when_small", R"(
        Text { x: 10; y: 10; color: "#949494"; font.pixelSize: 13; text: "Small caption" })",
        {K::Contrast}},
    SceneCase{"disabled_text_exempt", R"(
        Text { x: 10; y: 10; color: "#bbbbbb"; enabled: false; text: "Unavailable" })", {}},
    // An outlined button tells itself apart by its outline (3:1), or else by its fill.
    SceneCase{"outline_too_faint", R"(
        Button { x: 20; y: 40; width: 120; height: 40; text: "Decline"
                 background: Rectangle { color: "white"; border.width: 1; border.color: "#e7e5e4" } })",
        {K::Outline}},
    SceneCase{"outline_that_reads", R"(
        Button { x: 20; y: 40; width: 120; height: 40; text: "Decline"
                 background: Rectangle { color: "white"; border.width: 1; border.color: "#858380" } })",
        {}},
    // A line off the pixel grid, as the GPU draws it: two rows at half strength each.
    SceneCase{"outline_that_reads_across_two_pixel_rows", R"(
        Button { x: 20; y: 40; width: 120; height: 40; text: "Decline"
                 background: Rectangle { color: "white"; border.width: 1
                                         border.color: Qt.rgba(0.52, 0.51, 0.5, 0.5)
                     Rectangle { x: 1; y: 1; width: parent.width - 2; height: 1
                                 color: Qt.rgba(0.52, 0.51, 0.5, 0.5) } } })",
        {}},
    SceneCase{"faint_outline_on_a_dark_page", R"(
        Rectangle { anchors.fill: parent; color: "#1e293b"
            Button { x: 20; y: 40; width: 120; height: 40
                     background: Rectangle { color: "transparent"; border.width: 1
                                             border.color: "#334155" } } })",
        {K::Outline}},
    SceneCase{"card_border_along_a_header_button", R"(
        Rectangle { x: 20; y: 40; width: 300; height: 160; color: "white"; border.width: 1
                    border.color: "#e7e5e4"
            AbstractButton { width: parent.width; height: 56
                             background: Rectangle { color: "transparent" } } })",
        {}},
    SceneCase{"faint_outline_of_a_filled_button", R"(
        Button { x: 20; y: 40; width: 120; height: 40
                 background: Rectangle { color: "#1a1a1a"; border.width: 1; border.color: "#e7e5e4" } })",
        {}},
    SceneCase{"text_button_without_a_line", R"(
        Button { x: 20; y: 40; width: 120; height: 40; text: "Later"
                 background: Rectangle { color: "transparent" } })",
        {}},
    SceneCase{"faint_outline_of_a_disabled_button", R"(
        Button { x: 20; y: 40; width: 120; height: 40; enabled: false
                 background: Rectangle { color: "white"; border.width: 1; border.color: "#e7e5e4" } })",
        {}},
    SceneCase{"outline_fixed_by_design", R"(
        Button { x: 20; y: 40; width: 120; height: 40; text: "Decline"
                 background: Rectangle { color: "white"; border.width: 1; border.color: "#e7e5e4"
                                         property bool colorsByDesign: true } })",
        {K::FixedColors}},
    SceneCase{"raw_key", R"(
        Text { x: 10; y: 10; color: "black"; text: "library_empty_title" })", {K::RawKey}},
    SceneCase{"outside_text_that_reads_like_a_key", R"(
        Text { x: 10; y: 10; color: "black"; text: "library_empty_title"
               property bool outsideText: true })", {}},
    SceneCase{"past_the_right_edge", R"(
        Rectangle { x: 300; y: 10; width: 200; height: 40; color: "#3355aa" })", {K::Overflow}},
    SceneCase{"overflow_told_once_for_its_contents", R"(
        Rectangle { x: 300; y: 10; width: 200; height: 40; color: "#3355aa"
                    Rectangle { x: 150; width: 40; height: 20; color: "#223366" } })",
        {K::Overflow}},
    SceneCase{"cut_at_the_edge_by_a_page_that_clips", R"(
        Item { anchors.fill: parent; clip: true
               Row { x: 0; y: 10; spacing: 8
                     Repeater { model: 5
                                Rectangle { width: 90; height: 32; color: "#dde4f5" } } } })",
        {K::Overflow}},
    SceneCase{"cropped_inside_a_card", R"(
        Rectangle { x: 20; y: 20; width: 120; height: 160; clip: true; color: "#cc6655"
                    Rectangle { x: 60; y: 100; width: 120; height: 120; radius: 60
                                color: "#dd8877" } })", {}},
    SceneCase{"room_for_a_shadow_past_the_edge", R"(
        Rectangle { x: -20; y: 10; width: 200; height: 80; color: "#3355aa"
                    property real decorationMargin: 20 })", {}},
    SceneCase{"painting_past_the_edge_beyond_its_room", R"(
        Rectangle { x: -40; y: 10; width: 200; height: 80; color: "#3355aa"
                    property real decorationMargin: 20 })", {K::Overflow}},
    SceneCase{"chip_row_that_scrolls", R"(
        ListView { x: 0; y: 10; width: 400; height: 40; orientation: ListView.Horizontal
                   model: 8; spacing: 8
                   ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }
                   delegate: Rectangle { width: 90; height: 32; color: "#dde4f5"
                       Text { anchors.centerIn: parent; color: "black"; text: "Chip " + index } } })",
        {}},
    SceneCase{"chip_row_whose_bar_shows_only_on_hover", R"(
        ListView { x: 0; y: 10; width: 400; height: 40; orientation: ListView.Horizontal
                   model: 8; spacing: 8; clip: true; ScrollBar.horizontal: ScrollBar {}
                   delegate: Rectangle { width: 90; height: 32; color: "#dde4f5" } })",
        {K::RowCut}},
    SceneCase{"chip_row_that_fits_beside_its_hidden_bar", R"(
        ListView { x: 0; y: 10; width: 400; height: 40; orientation: ListView.Horizontal
                   model: 3; spacing: 8; clip: true; ScrollBar.horizontal: ScrollBar {}
                   delegate: Rectangle { width: 90; height: 32; color: "#dde4f5" } })", {}},
    SceneCase{"chip_row_scrolled_only_by_dragging", R"(
        ListView { x: 0; y: 10; width: 400; height: 40; orientation: ListView.Horizontal
                   model: 8; spacing: 8; clip: true
                   delegate: Rectangle { width: 90; height: 32; color: "#dde4f5" } })",
        {K::RowCut}},
    SceneCase{"pager_one_page_a_swipe", R"(
        ListView { anchors.fill: parent; orientation: ListView.Horizontal; clip: true
                   snapMode: ListView.SnapOneItem; model: 3
                   delegate: Rectangle { width: 400; height: 300; color: "#dde4f5" } })", {}},
    SceneCase{"chip_row_that_wraps", R"(
        Flow { x: 0; y: 10; width: 400; spacing: 8
               Repeater { model: 8
                          Button { width: 90; text: "Chip " + index } } })", {}},
    SceneCase{"buttons_squeezed_by_their_row", R"(
        RowLayout { x: 0; y: 10; width: 200
                    Button { Layout.fillWidth: true; text: "A rather long action" }
                    Button { Layout.fillWidth: true; text: "And another one" } })",
        {K::Truncated, K::Truncated, K::RowCut, K::RowCut}},
    SceneCase{"buttons_past_the_end_of_their_row", R"(
        RowLayout { x: 0; y: 10; width: 200
                    Button { text: "A rather long action" }
                    Button { text: "And another one" } })", {K::RowCut}},
    SceneCase{"buttons_that_fit_their_row", R"(
        RowLayout { x: 0; y: 10; width: 400
                    Button { text: "Keep" }
                    Button { text: "Drop" } })", {}},
    SceneCase{"bar_title_set_smaller_above_the_centre_line", R"(
        RowLayout { x: 0; y: 0; width: 200; height: 56
                    Text { Layout.fillWidth: true; font.pixelSize: 22; color: "black"
                           fontSizeMode: Text.HorizontalFit; minimumPixelSize: 10
                           text: "A title much too long for the bar" }
                    Button { text: "Save" } })", {K::OffCentre}},
    SceneCase{"bar_title_set_smaller_and_kept_centred", R"(
        RowLayout { x: 0; y: 0; width: 200; height: 56
                    Text { Layout.fillWidth: true; Layout.fillHeight: true; font.pixelSize: 22
                           color: "black"; verticalAlignment: Text.AlignVCenter
                           fontSizeMode: Text.HorizontalFit; minimumPixelSize: 10
                           text: "A title much too long for the bar" }
                    Button { text: "Save" } })", {}},
    SceneCase{"tool_tip_kept_by_focus_not_hover", R"(
        TextField { id: field; x: 10; y: 10; width: 200; focus: true
                    ToolTip { text: "The server's address"; visible: field.activeFocus } })",
        {K::ToolTipStays}},
    SceneCase{"label_run_on_over_its_neighbour", R"(
        RowLayout { x: 0; y: 10; width: 100
                    Text { Layout.maximumWidth: 60; color: "black"; text: "Pages counted so far" }
                    Text { color: "black"; text: "312" } })", {K::Overlap}},
    SceneCase{"label_that_elides_beside_its_neighbour", R"(
        RowLayout { x: 0; y: 10; width: 100
                    Text { Layout.maximumWidth: 60; color: "black"; elide: Text.ElideRight
                           property bool elidesByDesign: true; text: "Pages counted so far" }
                    Text { color: "black"; text: "312" } })", {}},
    SceneCase{"popup_past_the_edge", R"(
        Popup { id: popup; x: 300; y: 10; width: 200; height: 100 }
        Timer { running: true; interval: 1; onTriggered: popup.open() })",
        {K::PopupOutside}},
    SceneCase{"popup_kept_inside", R"(
        Popup { id: popup; x: 300; y: 10; width: 200; height: 100; margins: 0 }
        Timer { running: true; interval: 1; onTriggered: popup.open() })", {}},
    SceneCase{"floating_button_over_the_last_row", R"(
        ListView { anchors.fill: parent; clip: true; model: 20
                   delegate: Button { width: 400; height: 40; text: "Row " + index } }
        Rectangle { anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
                    width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true })",
        // Rows 5, 6 and 7 at the start, 12 and 13 midway, 18 and 19 at the end.
        {K::Covered, K::Covered, K::Covered, K::Covered, K::Covered, K::Covered, K::Covered}},
    SceneCase{"floating_button_clear_only_at_the_end", R"(
        ListView { anchors.fill: parent; clip: true; model: 20; bottomMargin: 88
                   delegate: Button { width: 400; height: 40; text: "Row " + index } }
        Rectangle { anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
                    width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true })",
        // Rows 5, 6 and 7 at the start and 13 and 14 midway; the last row scrolls clear.
        {K::Covered, K::Covered, K::Covered, K::Covered, K::Covered}},
    SceneCase{"floating_button_below_the_list", R"(
        ListView { anchors { fill: parent; bottomMargin: 88 } clip: true; model: 20
                   bottomMargin: 16
                   delegate: Button { width: 400; height: 40; text: "Row " + index } }
        Rectangle { anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
                    width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true })", {}},
    SceneCase{"floating_button_over_a_short_page", R"(
        Button { x: 300; y: 220; width: 90; text: "Open" }
        Rectangle { anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
                    width: 56; height: 56; radius: 28; color: "#2196f3"
                    property bool floatsOverContent: true })", {K::Covered}},
    SceneCase{"chip_row_that_does_not", R"(
        Row { x: 0; y: 10; spacing: 8
              Repeater { model: 5
                         Rectangle { width: 90; height: 32; color: "#dde4f5" } } })",
        {K::Overflow}}
), [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });
// clang-format on

// Whether a page is at rest, over scenes caught in the middle of what a page does before it
// settles (and look-alikes that never settle yet leave the picture still).
struct MotionCase
{
    // Ends the test's name, under the same rules as SceneCase::name: unique in its list, with
    // letters, digits and underscores.
    const char* name;
    // A scene with a `change` needs an object inside it whose objectName is "subject"; one that
    // moves by itself, or not at all, needs none.
    const char* body; // the items inside a 400×300 page
    // A property the scene's item "subject" is given once shown (a fade or a move starting),
    // or without a value a function of it called; or none.
    const char* change;
    // Whether it holds a value decides how `change` is read: "opacity" with 1.0 sets a property,
    // "start" with {} calls a function.
    QVariant value;
    // Read 60 ms after the change, so a motion meant to be seen has to last longer than that. One
    // that starts with the scene has had at least 110 ms by then, 50 in show() and 60 in the test,
    // out of its 300.
    bool moving; // right after the change
};

// A separate overload, as Google Test picks the printer by the type of the parameter.
void PrintTo(const MotionCase& scene, std::ostream* out)
{
    *out << scene.name;
}

// A fixture of its own and not the one above, since no picture is taken here and the page has to
// stay alive after it is shown, while the test changes it and watches it come to rest.
class SettleTest : public ::testing::TestWithParam<MotionCase>
{
protected:
    // Returns the page still shown in window_ and owned by the caller, who takes it out of the
    // window when done. Null if the QML did not load, with the failure already recorded, so
    // callers check before using it.
    std::unique_ptr<QObject> show(const char* body)
    {
        QQmlComponent component(&engine_);
        component.setData(QByteArray("import QtQuick\nItem { width: 400; height: 300\n") + body +
                              "\n}",
                          QUrl(QStringLiteral("qrc:/motion.qml")));
        std::unique_ptr<QObject> made(component.create());
        // The message carries the QML error; the null returned below then stops the test at its
        // ASSERT.
        EXPECT_TRUE(made) << component.errorString().toStdString();
        if (!made)
            return {};
        // Done before the window is shown, so the page is part of the first frame. The visual
        // parent changes, the owner does not.
        qobject_cast<QQuickItem*>(made.get())->setParentItem(window_.contentItem());
        window_.resize(400, 300);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Lets the page be laid out and drawn before the test changes it, so that a fade starts
        // from a state that was shown and a list has its rows before it is flicked.
        QTest::qWait(50);
        return made;
    }

    // Outlives both the window, which is declared after it, and the page, which is a local of the
    // test body.
    QQmlEngine engine_;
    QQuickWindow window_;
};

// Asks twice: shortly after the change, where the answer has to match the scene, and again once
// the motion has had time to end, where nothing may be left. The second question catches a motion
// that is reported and then goes on being reported after it has stopped.
TEST_P(SettleTest, TellsMotionFromRest)
{
    const MotionCase& scene = GetParam();
    std::unique_ptr<QObject> page = show(scene.body);
    // ASSERT leaves the test here, as the lines below use the page without checking it.
    ASSERT_TRUE(page);
    // Null for scenes that move by themselves or stay still; they go straight to the wait.
    if (scene.change) {
        // Searches the objects below the page at any depth, but not the page itself, so "subject"
        // has to be an item inside the scene.
        QObject* subject = page->findChild<QObject*>(QStringLiteral("subject"));
        ASSERT_TRUE(subject);
        // A default QVariant is invalid, which is how {} in the list comes to mean a call. The
        // call is asserted, while setProperty is not: a misspelt property name would be added to
        // the object as a dynamic property and start nothing, and shows up as a wrong answer about
        // motion below.
        if (scene.value.isValid())
            subject->setProperty(scene.change, scene.value);
        else
            ASSERT_TRUE(QMetaObject::invokeMethod(subject, scene.change));
    }
    // The window draws a frame or two, as the screens tool's wait would let it.
    QTest::qWait(60);
    // Asked of the content item, so the walk goes through the page as a user sees it. In the group
    // that loops for ever the inner animations have a finite number of loops; they are left out
    // because loopsForEver climbs to the group, whose `loops` is below 0. The hidden scene is left
    // out sooner, as gatherItem stops at the invisible item and does not reach the animation under
    // it.
    EXPECT_EQ(!stillMoving(window_.contentItem()).isEmpty(), scene.moving)
        << stillMoving(window_.contentItem()).join(", ").toStdString();
    // Whatever moved comes to rest by itself (the scenes' motions last 300 ms, a flick a little
    // longer).
    for (int i = 0; i < 60 && !stillMoving(window_.contentItem()).isEmpty(); ++i)
        QTest::qWait(50);
    // The loop above gives up after 60 waits of 50 ms, about 3 seconds, so a motion that does not
    // end fails here instead of hanging the run. Comparing with an empty list, and not just asking
    // whether it is empty, prints what was still moving. The endless spinners pass while still
    // turning, since they are not counted.
    EXPECT_EQ(stillMoving(window_.contentItem()), QStringList());
    // The page is taken out of the window while both exist; it is deleted at the end of this body,
    // before the fixture's window and engine.
    qobject_cast<QQuickItem*>(page.get())->setParentItem(nullptr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Motions, SettleTest, ::testing::Values(
    MotionCase{"still_page", R"(
        Rectangle { anchors.fill: parent; color: "white"
                    Text { text: "Nothing moves" } })", nullptr, {}, false},
    MotionCase{"fading_in", R"(
        Rectangle { objectName: "subject"; width: 100; height: 100; opacity: 0
                    Behavior on opacity { NumberAnimation { duration: 300 } } })",
        "opacity", 1.0, true},
    MotionCase{"fade_by_an_animator", R"(
        Rectangle { objectName: "subject"; width: 100; height: 100; opacity: 1
                    Behavior on opacity { OpacityAnimator { duration: 300 } } })",
        "opacity", 0.0, true},
    MotionCase{"sliding_colour", R"(
        Rectangle { objectName: "subject"; width: 100; height: 100; color: "red"
                    Behavior on color { ColorAnimation { duration: 300 } } })",
        "color", QColor("blue"), true},
    MotionCase{"behavior_not_enabled", R"(
        Rectangle { objectName: "subject"; width: 100; height: 100; opacity: 0
                    Behavior on opacity { enabled: false; NumberAnimation { duration: 300 } } })",
        "opacity", 1.0, false},
    MotionCase{"running_animation", R"(
        Rectangle { width: 100; height: 100
                    NumberAnimation on x { from: 0; to: 200; duration: 300 } })",
        nullptr, {}, true},
    MotionCase{"busy_spinner_for_ever", R"(
        Rectangle { width: 40; height: 40
                    RotationAnimation on rotation { from: 0; to: 360; duration: 500
                                                    loops: Animation.Infinite } })",
        nullptr, {}, false},
    MotionCase{"for_ever_as_a_group", R"(
        Rectangle { width: 40; height: 40
                    SequentialAnimation on opacity { loops: Animation.Infinite
                        NumberAnimation { to: 0.2; duration: 200 }
                        NumberAnimation { to: 1; duration: 200 } } })",
        nullptr, {}, false},
    MotionCase{"hidden_motion", R"(
        Item { visible: false
               Rectangle { width: 100; height: 100
                           NumberAnimation on x { from: 0; to: 200; duration: 300 } } })",
        nullptr, {}, false},
    MotionCase{"state_transition", R"(
        Rectangle { id: box; objectName: "subject"; width: 100; height: 100
                    states: State { name: "moved"; PropertyChanges { target: box; x: 200 } }
                    transitions: Transition { NumberAnimation { property: "x"; duration: 300 } } })",
        "state", QStringLiteral("moved"), true},
    MotionCase{"list_still_flicking", R"(
        ListView { objectName: "subject"; anchors.fill: parent; model: 100
                   delegate: Text { height: 30; text: "Row " + index }
                   function start() { flick(0, -3000) } })",
        "start", {}, true}
), [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });
// clang-format on

// A known finding listed once covers one finding only; one no longer found is told.
TEST(CheckTallyTest, TellsNewFindingsFromKnownOnes)
{
    // The page, the variant and the finding together make up what counts as known, so the same
    // finding is added below in two variants.
    CheckTally tally;
    // Two known lines with different fates: the first is met by a finding below, the second by
    // none. Their form is page, variant in brackets, kind, then the finding's fourth string.
    tally.setKnown({"/books [default en 400] truncated: stackName PlainLabel",
                    "/books [default en 400] contrast: quickActionsButton PlainLabel"});
    // The fourth string leaves out the quoted words that the second one has, and it is the one the
    // known line above is written with, so a known finding stays known when the label shows
    // another text.
    const Finding cut{FindingKind::Truncated, "stackName PlainLabel \"Worlds apart\"", "elided",
                      "stackName PlainLabel"};
    // The same finding twice against one known line: the first uses it up and the second is new.
    tally.add("/books", "default en 400", {cut, cut});
    // Known at 400 does not mean known at 1280: the variant is part of the line, so this one is
    // new as well.
    tally.add("/books", "default en 1280", {cut});
    // Known findings are counted here too: two at 400 and one at 1280.
    EXPECT_EQ(tally.total(), 3);
    // 3 found less the 1 that the known line covers.
    EXPECT_EQ(tally.fresh(), 2);
    const QString text = tally.findingsText();
    // The mark has to appear as many times as fresh() counts.
    EXPECT_EQ(text.count("NEW "), 2) << text.toStdString();
    // No contrast finding was added, so the second known line is left over. Telling so lets the
    // list of known findings be cut down once a fault is gone.
    EXPECT_TRUE(text.contains("no longer found: /books [default en 400] contrast: "
                              "quickActionsButton PlainLabel"))
        << text.toStdString();
}

// Texts in fixed colours are counted apart: no failure, no known finding, listed on their own.
TEST(CheckTallyTest, CountsFixedColoursApart)
{
    // No known lines are set, so whatever counts as a finding here is also new.
    CheckTally tally;
    // At 2.25:1 this is below the 4.5:1 it needs, just like the one below; its kind alone keeps it
    // from being counted as a fault.
    const Finding fixed{FindingKind::FixedColors, "generatedTitle PlainLabel \"Dune\"",
                        "2.25:1 (#ffffff on #cca85b, needs 4.5:1)", "generatedTitle PlainLabel"};
    // Here the fourth string equals the second, quoted words included, so the expected key below
    // carries the text.
    const Finding faint{FindingKind::Contrast, "PlainLabel \"Due\"",
                        "2.55:1 (#e67e22 on #faf1e7, needs 4.5:1)", "PlainLabel \"Due\""};
    // The contrast finding stands between the two fixed ones, so the tally has to sort them by
    // kind and can't rely on their order.
    tally.add("/books", "default en 1280", {fixed, faint, fixed});
    // Three were added, but without an argument total() leaves the fixed colours out.
    EXPECT_EQ(tally.total(), 1);
    // Asked for by kind they are counted, and both of them, though they are identical.
    EXPECT_EQ(tally.total(FindingKind::FixedColors), 2);
    EXPECT_EQ(tally.fresh(), 1);
    // The line has the form that setKnown takes in the test above, with a line break at its end.
    // The fixed colours are missing from it, so they don't get into a list of known findings.
    EXPECT_EQ(tally.keysText().toStdString(),
              "/books [default en 1280] contrast: PlainLabel \"Due\"\n");
    const QString text = tally.findingsText();
    // One mark for the contrast finding and none for the two fixed ones, in step with fresh().
    EXPECT_EQ(text.count("NEW "), 1) << text.toStdString();
    // indexOf gives -1 when the heading is missing. The ASSERT then ends the test, since the next
    // search starts from this position and would mean nothing.
    const qsizetype section = text.indexOf("fixed by design");
    ASSERT_GE(section, 0) << text.toStdString();
    // Searched from the heading on, so the fixed colours have to be listed below it; a mention
    // further up would not do.
    EXPECT_GT(text.indexOf("fixed colours: generatedTitle", section), section)
        << text.toStdString();
    // Kinds with no finding are written out as 0, and the kinds come in a fixed order, so a change
    // to their names or order has to be made here too. The fixed colours show their 2 here, while
    // the number in brackets agrees with fresh().
    EXPECT_TRUE(tally.totalsText().contains(
        "total: truncated 0, contrast 1, raw key 0, overflow 0, fixed colours 2, covered 0, "
        "popup outside 0, row cut 0, outline 0, off centre 0, tool tip stays 0, overlap 0 "
        "(1 not known before)"))
        << tally.totalsText().toStdString();
}

} // namespace
} // namespace vellumora::screens

// A main of its own, because windows and QML need a QGuiApplication that exists before the first
// test and lasts until the last one has ended.
int main(int argc, char** argv)
{
    // Has to come before the application is made, as its constructor is what reads the variable.
    // It is just a default that lets the tests run without a display: a platform set by the caller
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before Google Test reads the arguments, so Qt takes out the options it knows first and
    // leaves the rest, such as a test filter, for the next line.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Not 0 when a test has failed, which is how the caller learns of it. `app` is still alive
    // while the fixtures and their windows are destroyed.
    return RUN_ALL_TESTS();
}
