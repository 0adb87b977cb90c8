import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A filter chip of the operation log: the current value (or the filter's name) and a menu of the
// values; a set filter is highlighted and its menu starts with "All".
ToolbarChip {
    id: chip

    property string allText
    property string tooltip
    property string current
    property var values: []
    // Each value's words; a value without shows as it is.
    property var words: ({})
    signal chosen(string value)

    leftPadding: 12
    rightPadding: 8
    text: current.length > 0 ? (words[current] ?? current) : allText
    trailingIcon: "arrow_drop_down"
    highlighted: current.length > 0
    accent: Theme.primary
    onClicked: menu.popup(chip, 0, chip.height + 4)
    PlainToolTip { text: chip.tooltip; visible: chip.hovered }

    Menu {
        id: menu
        objectName: chip.objectName + "Menu"
        Instantiator {
            model: (chip.current.length > 0 ? [""] : []).concat(chip.values)
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: MenuItem {
                id: item
                required property string modelData
                objectName: chip.objectName + "_" + (modelData.length > 0 ? modelData : "all")
                height: 44
                onTriggered: chip.chosen(modelData)
                contentItem: PlainLabel {
                    text: item.modelData.length > 0 ? (chip.words[item.modelData] ?? item.modelData) : Texts.tr("admin_log_filter_all", Texts.language)
                    font.pixelSize: 14
                    font.bold: item.modelData === chip.current
                    color: item.modelData === chip.current ? Theme.primary : Theme.onSurface
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
