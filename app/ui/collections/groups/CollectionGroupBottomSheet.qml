import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The sheet of one collection group: its name (and, for a collection, the way to its page),
// its counts, a strip of its covers and a tile per book. It opens at 58 % of the window's height
// and its handle drags it between 38 % and 92 %. The strip and the tiles exist only where shown.
BottomSheet {
    id: sheet

    required property CollectionGroupSheet groupSheet

    objectName: "collectionGroupSheet"
    startFraction: 0.58
    minFraction: 0.38
    maxFraction: 0.92

    onFinished: sheet.groupSheet.dismiss()

    // While a cover loads: its box, without a spinner (a long group shows many at once).
    Component {
        id: quietCover
        Rectangle {
            radius: 4
            color: Theme.dark ? "#2B3442" : "#E8E8EC"
        }
    }
    Connections {
        target: sheet.groupSheet
        function onChanged() {
            // Closed also while it is still opening (a choice made during its entrance).
            if (sheet.groupSheet.open)
                sheet.open()
            else
                sheet.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout { // the header
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 16
            Layout.topMargin: 4
            spacing: 12
            PlainLabel {
                objectName: "groupSheetName"
                Layout.fillWidth: true
                text: sheet.groupSheet.name
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.titleLarge.font.pixelSize
                font.weight: Font.ExtraBold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            AbstractButton {
                id: viewAll
                objectName: "collectionViewAll"
                visible: sheet.groupSheet.hasCollection
                Layout.alignment: Qt.AlignTop
                implicitHeight: 34
                implicitWidth: viewAllRow.implicitWidth + 24
                scale: pressed ? 0.95 : 1.0
                Accessible.role: Accessible.Button
                Accessible.name: sheet.groupSheet.viewAllLabel
                onClicked: sheet.groupSheet.viewAll()
                background: Rectangle {
                    radius: height / 2
                    color: Theme.fade(Theme.primary, viewAll.hovered ? 0.18 : 0.12)
                }
                contentItem: Item {
                    Row {
                        id: viewAllRow
                        anchors.centerIn: parent
                        spacing: 4
                        PlainLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sheet.groupSheet.viewAllLabel
                            font: Theme.text.labelLarge.font
                            color: Theme.primary
                        }
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow_forward"
                            size: 16
                            color: Theme.primary
                        }
                    }
                }
            }
        }
        PlainLabel {
            objectName: "groupSheetCounts"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 4
            text: sheet.groupSheet.countLine
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }

        ListView { // the cover strip
            id: strip
            objectName: "groupSheetStrip"
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.preferredHeight: 102 + 12
            orientation: ListView.Horizontal
            leftMargin: 20
            rightMargin: 20
            spacing: 10
            clip: true
            cacheBuffer: 0
            ScrollBar.horizontal: RowScrollBar {}
            model: sheet.groupSheet.books
            delegate: Item {
                id: stripCover
                required property string coverUrl
                required property string accessibleName
                width: 68
                height: 102
                ThemeShadow {
                    anchors.fill: parent
                    kind: "subtleShadow"
                    layers: 3
                    cornerRadius: 6
                }
                CachedBookCover {
                    objectName: "groupStripCover"
                    anchors.fill: parent
                    coverUrl: stripCover.coverUrl
                    borderRadius: 6
                    title: stripCover.accessibleName
                    placeholder: quietCover
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 1
            color: Theme.outlineVariant
        }

        ListView { // one tile per book
            id: list
            objectName: "groupSheetBooks"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            topMargin: 4
            bottomMargin: 16
            model: sheet.groupSheet.books
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: bookTile
                required property int index
                required property string title
                required property string author
                required property string coverUrl
                required property string accessibleName
                objectName: "groupSheetBook" + index
                width: list.width
                height: 70
                leftPadding: 20
                rightPadding: 12
                Accessible.role: Accessible.Button
                Accessible.name: accessibleName
                onClicked: sheet.groupSheet.chooseBook(index)
                contentItem: RowLayout {
                    spacing: 14
                    CachedBookCover {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 54
                        coverUrl: bookTile.coverUrl
                        borderRadius: 4
                        placeholder: quietCover
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: bookTile.title
                            font: Theme.text.titleSmall.font
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: bookTile.author.length > 0
                            text: bookTile.author
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                    MaterialIcon {
                        name: "chevron_right"
                        size: 22
                        color: Theme.fade(Theme.onSurface, 0.4)
                    }
                }
            }
        }
    }
}
