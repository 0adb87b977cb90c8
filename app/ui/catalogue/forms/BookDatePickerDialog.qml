import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A date between `first` and `last`, starting on `initial`; answers the date or none.
Dialog {
    id: dialog

    property date first: new Date(1900, 0, 1)
    property date last: new Date()
    property date initial: new Date()
    property var outcome: undefined

    signal finished(var value)

    function daysIn(year, month) { return new Date(year, month, 0).getDate() }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: ""
    width: Math.min(parent ? parent.width - 48 : 360, 360)
    onAboutToShow: {
        outcome = undefined
        year.value = initial.getFullYear()
        month.value = initial.getMonth() + 1
        day.value = initial.getDate()
    }
    onClosed: finished(outcome)

    background: Rectangle { radius: 20; color: Theme.surface }

    contentItem: RowLayout {
        spacing: 8
        SpinBox {
            id: day
            objectName: "datePickerDay"
            from: 1
            to: dialog.daysIn(year.value, month.value)
        }
        SpinBox {
            id: month
            objectName: "datePickerMonth"
            from: 1
            to: 12
        }
        SpinBox {
            id: year
            objectName: "datePickerYear"
            from: dialog.first.getFullYear()
            to: dialog.last.getFullYear()
        }
    }

    footer: DialogButtonBox {
        background: null
        ThemedButton {
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "datePickerOk"
            text: Texts.tr("ok", Texts.language)
            onClicked: {
                let chosen = new Date(year.value, month.value - 1, day.value)
                if (chosen > dialog.last)
                    chosen = dialog.last
                dialog.outcome = chosen
                dialog.close()
            }
        }
    }
}
