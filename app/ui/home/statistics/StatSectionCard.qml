import QtQuick
import Vellumora.Ui

// The card a statistics section stands on: the theme's card colour, radius 16, the card shadow.
Item {
    id: sectionCard

    default property alias content: inner.data
    property real padding: 20

    implicitHeight: inner.childrenRect.height + 2 * padding

    ThemeShadow {
        anchors.fill: parent
        cornerRadius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: Theme.card.borderColor
    }
    Item {
        id: inner

        anchors { fill: parent; margins: sectionCard.padding }
    }
}
