import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The note a chart shows over the point or bar being touched: a dark slate box, a bold first line
// and an optional lighter second one, centred above `anchorX`, `anchorY`.
Rectangle {
    id: tip

    property string title
    property string detail
    property real anchorX
    property real anchorY
    property real maxWidth: 160

    objectName: "chartTooltip"
    width: Math.min(maxWidth, Math.max(titleText.implicitWidth, detailText.implicitWidth) + 20)
    height: titleText.implicitHeight + (detail.length > 0 ? detailText.implicitHeight + 2 : 0) + 12
    x: Math.max(0, Math.min((parent ? parent.width : 0) - width, anchorX - width / 2))
    y: Math.max(0, anchorY - height - 10)
    radius: 8
    color: "#1E293B"
    Accessible.ignored: true

    Label {
        id: titleText
        anchors { top: parent.top; topMargin: 6; horizontalCenter: parent.horizontalCenter }
        width: Math.min(implicitWidth, tip.maxWidth - 20)
        text: tip.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 12 * Theme.textScale
        font.bold: true
        color: "white"
    }
    Label {
        id: detailText
        anchors { top: titleText.bottom; topMargin: 2; horizontalCenter: parent.horizontalCenter }
        visible: tip.detail.length > 0
        width: Math.min(implicitWidth, tip.maxWidth - 20)
        text: tip.detail
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 11 * Theme.textScale
        color: Qt.rgba(1, 1, 1, 0.7)
    }
}
