pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One work of the online search: its title and author over its editions, one page each (swipe,
// arrow keys or the dots), and the button that adds the edition shown.
Item {
    id: card

    // The work as the controller draws it: {title, author, tileColor, letter, editions}.
    required property var work
    property int currentIndex: 0
    readonly property int editionCount: work.editions.length

    signal addRequested(int edition)

    objectName: "workEditionCard"
    implicitHeight: column.implicitHeight + 32

    ThemeShadow { anchors.fill: body; cornerRadius: 16; kind: "subtleShadow" }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        border.width: 1
        border.color: Theme.fade(Theme.outlineVariant, 0.6)
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        PlainLabel {
            objectName: "workTitle"
            Layout.fillWidth: true
            text: card.work.title
            font.family: "Serif"
            font.pixelSize: 18
            font.bold: true
            color: Theme.onSurface
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainLabel {
            objectName: "workAuthor"
            Layout.fillWidth: true
            visible: card.work.author.length > 0
            text: card.work.author.toUpperCase()
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
            color: Theme.primary
            elide: Text.ElideRight
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }
        PageView {
            id: pages
            objectName: "workEditionPages"
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            model: card.work.editions
            page: card.currentIndex
            duration: 250
            onPageRequested: index => card.currentIndex = index
            delegate: EditionSlide {
                width: ListView.view.width
                height: 180
                workTitle: card.work.title
                tileColor: card.work.tileColor
                letter: card.work.letter
            }
        }
        PageDots {
            objectName: "workEditionDots"
            Layout.alignment: Qt.AlignHCenter
            visible: card.editionCount >= 2
            count: card.editionCount
            current: card.currentIndex
            dotSize: 6
            activeWidth: 20
            spacing: 6
            inactiveColor: Theme.fade(Theme.onSurfaceVariant, 0.3)
            onDotClicked: index => card.currentIndex = index
        }
        PlainLabel {
            objectName: "workEditionCount"
            Layout.alignment: Qt.AlignHCenter
            visible: card.editionCount >= 2
            text: Texts.plural("editions_count", card.editionCount, Texts.language)
            font: Theme.text.labelMedium.font
            color: Theme.onSurfaceVariant
        }
        ThemedButton {
            objectName: "workAddButton"
            Layout.alignment: Qt.AlignRight
            iconName: "add_circle"
            text: Texts.tr("add_to_library", Texts.language)
            onClicked: card.addRequested(card.currentIndex)
        }
    }
}
