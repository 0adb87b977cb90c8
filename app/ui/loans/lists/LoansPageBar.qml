import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The bar of the contact, borrowing and sale pages: back, the title, and the page's actions.
Item {
    id: bar

    property string title
    // Runs when back is pressed.
    signal back()
    default property alias actions: actionRow.data

    implicitHeight: 56

    HeaderGradient { anchors.fill: parent; Accessible.ignored: true }

    RowLayout {
        anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
        spacing: 4

        ToolButton {
            objectName: "pageBack"
            PlainToolTip { text: Texts.tr("back", Texts.language) }
            Accessible.name: Texts.tr("back", Texts.language)
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: bar.back()
        }
        BarTitle {
            objectName: "pageTitle"
            text: bar.title
        }
        RowLayout {
            id: actionRow
            spacing: 4
        }
    }
}
