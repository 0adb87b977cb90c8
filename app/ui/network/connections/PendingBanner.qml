import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Connection requests from other libraries that wait for this one: their number, what it means,
// and the button that looks at them again.
Rectangle {
    id: banner

    property int count: 0
    property string message

    signal reviewRequested()

    objectName: "pendingBanner"
    implicitHeight: row.implicitHeight + 20
    radius: 14
    color: Theme.dark ? "#3A2E12" : "#FFF8E1"
    border.width: 1
    border.color: Theme.dark ? "#6D5417" : "#FFE082"
    clip: true

    Rectangle {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 4
        color: "#FFB300"
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 16; rightMargin: 8 }
        spacing: 12

        Rectangle {
            objectName: "pendingBannerCount"
            implicitWidth: Math.max(28, countText.implicitWidth + 12)
            implicitHeight: 28
            radius: 14
            color: "#FFB300"
            PlainLabel {
                id: countText
                anchors.centerIn: parent
                text: Texts.count(banner.count, Texts.language)
                color: Theme.onColor("#FFB300")
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
        PlainLabel {
            objectName: "pendingBannerText"
            Layout.fillWidth: true
            text: banner.message
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13.5 * Theme.textScale
            color: Theme.dark ? "#FFE082" : "#5D4037"
        }
        Button {
            id: review
            objectName: "reviewConnectionsButton"
            flat: true
            text: Texts.tr("review_connections", Texts.language)
            onClicked: banner.reviewRequested()
            contentItem: PlainLabel {
                text: review.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.dark ? "#FFCA28" : Theme.readableOn("#B26A00", banner.color)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
