import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The strip of books being read and recently added, above a book list: a row of covers, or a
// one-line bar once folded. A press and hold on either hides it (with an undo).
Item {
    id: root

    required property RecentlyAddedCarouselController carousel
    readonly property bool compact: Math.min(Window.width, Window.height) < 360
    readonly property real coverWidth: compact ? 64 : 80
    readonly property real coverHeight: compact ? 96 : 120

    objectName: "recentlyAddedCarousel"
    visible: carousel !== null && carousel.shown
    implicitHeight: visible ? frame.height : 0

    Rectangle {
        id: frame
        width: parent.width
        height: (root.carousel && root.carousel.collapsed ? bar.implicitHeight
                                                          : strip.implicitHeight) + 16
        radius: 12
        clip: true
        color: Theme.surfaceVariant
        border.color: Theme.fade(Theme.outline, 0.5)
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        MouseArea {
            id: bar
            objectName: "collapsed"
            visible: root.carousel && root.carousel.collapsed
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            implicitHeight: 32
            pressAndHoldInterval: 600
            onClicked: root.carousel.setCollapsed(false)
            onPressAndHold: root.carousel.dismiss()
            Accessible.role: Accessible.Button
            Accessible.name: barLabel.text + ". " + Texts.tr("carousel_expand_tooltip", Texts.language)
            RowLayout {
                anchors.fill: parent
                spacing: 8
                MaterialIcon { name: "auto_stories"; size: 20; color: Theme.primary }
                Label {
                    id: barLabel
                    Layout.fillWidth: true
                    text: root.carousel ? root.carousel.collapsedLabel : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
                MaterialIcon { name: "expand_more"; color: Theme.onSurfaceVariant }
            }
        }

        ColumnLayout {
            id: strip
            objectName: "expanded"
            visible: root.carousel && !root.carousel.collapsed
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("recently_added_title", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    Accessible.role: Accessible.Heading
                }
                RoundButton {
                    objectName: "carouselCollapse"
                    flat: true
                    implicitWidth: 32; implicitHeight: 32
                    contentItem: MaterialIcon { name: "expand_less"; color: Theme.onSurfaceVariant; horizontalAlignment: Text.AlignHCenter }
                    Accessible.name: Texts.tr("carousel_collapse_tooltip", Texts.language) + ". " + Texts.tr("carousel_hide_long_press_tooltip", Texts.language)
                    PlainToolTip {
                        text: Texts.tr("carousel_collapse_tooltip", Texts.language) + " · " + Texts.tr("carousel_hide_long_press_tooltip", Texts.language)
                    }
                    onClicked: root.carousel.setCollapsed(true)
                    onPressAndHold: root.carousel.dismiss()
                }
            }
            ListView {
                Layout.fillWidth: true
                // The covers, then room for their bar.
                Layout.preferredHeight: root.coverHeight + 10
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                ScrollBar.horizontal: RowScrollBar {}
                model: root.carousel ? root.carousel.covers : []
                delegate: Item {
                    id: cover
                    required property var modelData
                    required property int index
                    width: root.coverWidth
                    height: root.coverHeight
                    BookCoverCard {
                        anchors.fill: parent
                        title: cover.modelData.title
                        author: cover.modelData.author
                        coverUrl: cover.modelData.coverUrl
                        seed: cover.modelData.seed ?? 0
                    }
                    MouseArea {
                        anchors.fill: parent
                        pressAndHoldInterval: 600
                        onClicked: root.carousel.openCover(cover.index)
                        onPressAndHold: root.carousel.dismiss()
                    }
                    Rectangle {
                        visible: cover.modelData.newBadge
                        x: 4; y: 4
                        width: newText.implicitWidth + 10; height: newText.implicitHeight + 4
                        radius: 6
                        // Amber deep enough for the white label.
                        color: Theme.fade(Theme.readableOn("#FFB300", "white"), 0.9)
                        Label { id: newText; anchors.centerIn: parent; text: Texts.tr("badge_new", Texts.language); textFormat: Text.PlainText; font.pixelSize: 10; font.bold: true; color: "white" }
                    }
                    Rectangle {
                        visible: cover.modelData.daysLabel.length > 0
                        anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
                        width: daysText.implicitWidth + 10; height: daysText.implicitHeight + 4
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.55)
                        Label { id: daysText; anchors.centerIn: parent; text: cover.modelData.daysLabel; textFormat: Text.PlainText; font.pixelSize: 10; font.weight: Font.DemiBold; color: "white" }
                    }
                }
            }
        }
    }
}
