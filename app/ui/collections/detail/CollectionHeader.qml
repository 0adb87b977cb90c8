import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The band at the top of a collection's page, in teal under the transparent top bar: the
// description (when there is one) and the counts of books and, once there are books, of owned
// and wanted ones.
Item {
    id: header

    required property CollectionDetailController controller
    // Where a bar drawn over the header ends (0 for none): the content begins 8 pixels below it.
    property real barInset: 0
    readonly property real topGap: barInset > 0 ? barInset + 8 : 20

    implicitHeight: column.implicitHeight + topGap + 28
    // The corner's light is cropped by the band, not drawn past the window's top.
    clip: true

    DiagonalGradient {
        anchors.fill: parent
        // Deep enough that white reads over all of it, and on the counts' panel (4.5:1).
        startColor: Theme.dark ? "#003F39" : "#004D45"
        endColor: Theme.dark ? "#00594F" : "#00695C"
    }
    // A soft light in the corner, as the other page headers have.
    Rectangle {
        width: 220
        height: 220
        radius: 110
        x: parent.width - 150
        y: -60
        color: Qt.rgba(1, 1, 1, 0.07)
        // It spills past the band's corner, which crops it.
        property real decorationMargin: 70
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.topMargin: header.topGap
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        PlainLabel {
            objectName: "collectionDescription"
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            visible: header.controller.description.length > 0
            text: header.controller.description
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: Theme.text.bodyLarge.font
            lineHeight: 1.3
            color: Qt.rgba(1, 1, 1, 0.92)
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            implicitHeight: stats.implicitHeight + 24
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)

            RowLayout {
                id: stats
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: 0

                CollectionStat {
                    objectName: "statBooks"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "local_library"
                    value: header.controller.bookCount
                    label: Texts.tr("books", Texts.language)
                }
                Rectangle {
                    visible: header.controller.bookCount > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 36
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
                CollectionStat {
                    objectName: "statOwned"
                    visible: header.controller.bookCount > 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "check_circle"
                    accent: "#A5D6A7"
                    value: header.controller.ownedCount
                    label: Texts.tr("status_owned", Texts.language)
                }
                Rectangle {
                    visible: header.controller.bookCount > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 36
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
                CollectionStat {
                    objectName: "statWanted"
                    visible: header.controller.bookCount > 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    icon: "bookmark_border"
                    accent: "#FFCC80"
                    value: header.controller.wantedCount
                    label: Texts.tr("status_wanted", Texts.language)
                }
            }
        }
    }
}
