import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One loan or borrowed copy: its cover, the title, who holds it or lent it, its dates (the due
// date red once it is past), a status badge and, while it is out, the button that ends it.
AbstractButton {
    id: tile

    property string title
    property string personLine
    property string datesLead
    property string dueDate
    property bool overdue: false
    property string badgeText
    property color badgeColor: "#43A047"
    property string coverUrl
    property bool showReturn: true

    signal returnClicked()

    // Narrow windows keep the return button to its icon.
    readonly property bool narrow: width < 520

    implicitHeight: Math.max(104, content.implicitHeight + 24)
    hoverEnabled: true
    Accessible.name: title + ". " + personLine + ". " + badgeText

    background: LoansCard {
        fill: tile.hovered ? Qt.tint(Theme.surface, Theme.fade(Theme.primary, 0.04)) : Theme.surface
        radius: 14
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors { fill: parent; leftMargin: 12; rightMargin: 12; topMargin: 12; bottomMargin: 12 }
            spacing: 14

            CachedBookCover {
                Layout.preferredWidth: 52
                Layout.preferredHeight: 78
                Layout.alignment: Qt.AlignVCenter
                coverUrl: tile.coverUrl
                borderRadius: 6
                title: tile.title
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                PlainLabel {
                    objectName: "loanTitle"
                    Layout.fillWidth: true
                    text: tile.title
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "loanPerson"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: tile.personLine
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Flow {
                    Layout.fillWidth: true
                    visible: tile.datesLead.length > 0 || tile.dueDate.length > 0
                    spacing: 0
                    MaterialIcon {
                        name: "event"
                        size: 14
                        color: tile.overdue ? Theme.error : Theme.fade(Theme.onSurface, 0.45)
                    }
                    Item { width: 6; height: 1 }
                    PlainLabel {
                        text: tile.datesLead
                        font: Theme.text.bodySmall.font
                        color: Theme.fade(Theme.onSurface, 0.55)
                    }
                    PlainLabel {
                        objectName: "loanDue"
                        text: tile.dueDate
                        font.family: Theme.text.bodySmall.font.family
                        font.pixelSize: Theme.text.bodySmall.font.pixelSize
                        font.weight: tile.overdue ? Font.Bold : Font.Normal
                        color: tile.overdue ? Theme.error : Theme.fade(Theme.onSurface, 0.55)
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8

                Rectangle {
                    objectName: "loanBadge"
                    Layout.alignment: Qt.AlignRight
                    implicitWidth: badgeLabel.implicitWidth + 20
                    implicitHeight: 24
                    radius: 12
                    color: Theme.fade(tile.badgeColor, 0.12)
                    border.width: 1
                    border.color: Theme.fade(tile.badgeColor, 0.6)
                    PlainLabel {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: tile.badgeText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12 * Theme.textScale
                        font.weight: Font.DemiBold
                        color: tile.badgeColor
                    }
                }
                ThemedButton {
                    objectName: "loanReturn"
                    Layout.alignment: Qt.AlignRight
                    visible: tile.showReturn
                    iconName: "check"
                    tint: "#43A047"
                    text: tile.narrow ? "" : Texts.tr("btn_mark_returned", Texts.language)
                    PlainToolTip {
                        text: Texts.tr("btn_mark_returned", Texts.language)
                        visible: tile.narrow && parent.hovered
                    }
                    Accessible.name: Texts.tr("btn_mark_returned", Texts.language)
                    font.pixelSize: 12 * Theme.textScale
                    leftPadding: tile.narrow ? 8 : 12
                    rightPadding: tile.narrow ? 8 : 12
                    topPadding: 4
                    bottomPadding: 4
                    implicitHeight: 32
                    implicitWidth: tile.narrow ? 44 : implicitContentWidth + leftPadding + rightPadding
                    onClicked: tile.returnClicked()
                }
            }
        }
    }
}
