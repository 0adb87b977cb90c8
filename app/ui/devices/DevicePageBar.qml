import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The bar of the linked-devices and review pages: back (with its own tooltip), the title marked
// as a heading.
Item {
    id: bar

    property string title
    // The arrow leaves the pairing views rather than the page.
    property bool cancels: false
    // Buttons at the bar's end, white on the gradient.
    default property alias actions: trailing.data
    signal back()

    implicitHeight: 56

    HeaderGradient { anchors.fill: parent; Accessible.ignored: true }

    RowLayout {
        anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
        spacing: 4

        ToolButton {
            objectName: "devicePageBack"
            PlainToolTip {
                text: Texts.tr(bar.cancels ? "tooltip_cancel_pairing" : "back", Texts.language)
            }
            Accessible.name: Texts.tr(bar.cancels ? "tooltip_cancel_pairing" : "back", Texts.language)
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: bar.back()
        }
        BarTitle {
            objectName: "devicePageTitle"
            text: bar.title
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            id: trailing
            spacing: 0
        }
    }
}
