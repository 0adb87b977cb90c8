import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A line naming a book after a label; with the book's id it opens the book's page.
ItemDelegate {
    id: mention

    // {title, bookId, linked, label, a11y}
    property var book: ({})
    readonly property bool linked: book.linked === true

    signal openRequested(real id)

    objectName: "bookMention"
    padding: 4
    enabled: linked
    hoverEnabled: linked
    Accessible.role: linked ? Accessible.Button : Accessible.StaticText
    Accessible.name: book.a11y || ""
    background: Rectangle {
        radius: 4
        color: mention.pressed ? Theme.fade("#10B981", 0.12)
             : mention.hovered ? Theme.fade("#10B981", 0.06) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 0
        MaterialIcon {
            name: "speed"
            size: 16
            color: "#10B981"
        }
        Label {
            Layout.leftMargin: 8
            text: mention.book.label || ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            color: Theme.dark ? "#BDBDBD" : "#757575"
        }
        PlainLabel {
            objectName: "bookMentionTitle"
            Layout.fillWidth: true
            text: mention.book.title || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
            font.underline: mention.linked
            color: "#10B981"
        }
    }
    onClicked: openRequested(book.bookId)
}
