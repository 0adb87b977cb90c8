import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// Why an operation waits, or what stands in its way: a held one in the error colours, a conflict
// in the tertiary ones, anything else (the last approval that failed) in muted ones; the core's
// own detail, when it gave one, below.
Rectangle {
    id: box

    property string text
    property string detail
    property bool held
    property bool conflict

    readonly property color ink: held ? Theme.onErrorContainer
                               : conflict ? Theme.onTertiaryContainer : Theme.onSurface

    objectName: "pendingOpReason"
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: held ? Theme.errorContainer
         : conflict ? Theme.tertiaryContainer : Theme.fade(Theme.onSurfaceVariant, 0.08)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 10; rightMargin: 10 }
        spacing: 8
        MaterialIcon {
            name: box.held ? "block" : box.conflict ? "call_split" : "info"
            size: 18
            color: box.ink
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "pendingOpReasonText"
                Layout.fillWidth: true
                text: box.text
                font: Theme.text.bodySmall.font
                color: box.ink
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                // The core's own words, in English: shown small, whole.
                property bool outsideText: true
                Layout.fillWidth: true
                visible: box.detail.length > 0
                text: box.detail
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodySmall.font.pixelSize - 1
                color: box.ink
                opacity: 0.8
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
