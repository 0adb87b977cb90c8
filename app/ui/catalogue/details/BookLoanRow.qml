import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One active loan of the book: who holds the copy, notes about them, and the due date coloured by
// how close it is.
Rectangle {
    id: loanRow

    required property var row
    readonly property color accent: row.lent ? "#E67E22" : Theme.tertiary
    readonly property color dateColor: row.urgency === "late" ? Theme.error
                                     : row.urgency === "comfortable" ? "#27AE60"
                                     : row.urgency === "soon" ? "#E67E22" : Theme.onSurfaceVariant

    implicitHeight: content.implicitHeight + 24
    radius: 12
    color: Theme.fade(accent, 0.07)
    border.width: 1
    border.color: Theme.fade(accent, 0.25)
    Accessible.role: Accessible.StaticText
    Accessible.name: row.accessibleText

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        anchors.margins: 12
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: loanRow.row.lent ? "north_east" : "south"
            color: loanRow.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainLabel {
                Layout.fillWidth: true
                text: loanRow.row.title
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: loanRow.row.notes.length > 0
                text: loanRow.row.notes
                font.italic: true
                font.pixelSize: Theme.text.bodySmall.font.pixelSize
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            RowLayout {
                visible: loanRow.row.hasDate
                spacing: 6
                MaterialIcon { name: "event"; size: 16; color: loanRow.dateColor }
                PlainLabel {
                    text: loanRow.row.dateText
                    font: Theme.text.bodySmall.font
                    color: loanRow.dateColor
                    // The due date's colours are the loans' fixed code: red when close or late,
                    // orange within the week, green beyond.
                    property bool colorsByDesign: true
                }
                Rectangle {
                    visible: loanRow.row.overdue
                    implicitWidth: overdue.implicitWidth + 12
                    implicitHeight: overdue.implicitHeight + 4
                    radius: 6
                    color: Theme.error
                    PlainLabel {
                        id: overdue
                        anchors.centerIn: parent
                        text: loanRow.row.overdueText
                        font.pixelSize: 11
                        font.bold: true
                        color: Theme.onError
                    }
                }
            }
        }
    }
}
