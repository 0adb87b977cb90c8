pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The filters above a loans list: the search field, the status chips, the month (when the
// list spans two months at least) and, for the lent tab, the cleaning of returned loans.
ColumnLayout {
    id: bar

    required property LoanTabModel model
    property bool showClean: false
    property string cleanLabel
    // The prefix of the object names ("lent", "borrowed").
    property string name

    signal clean()

    spacing: 10

    AppTextField {
        id: search
        objectName: bar.name + "Search"
        Layout.fillWidth: true
        Layout.preferredHeight: 46
        iconName: "search"
        clearable: true
        clearObjectName: bar.name + "SearchClear"
        placeholderText: Texts.tr("search_loans", Texts.language)
        onTextChanged: bar.model.setSearchText(text)
    }

    ListView {
        objectName: bar.name + "StatusChips"
        Layout.fillWidth: true
        // The chips, then room for the bar under them.
        Layout.preferredHeight: 34 + 10
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: RowScrollBar {}
        model: bar.model.statusChips
        delegate: AbstractButton {
            id: chip
            required property var modelData
            objectName: bar.name + "Chip_" + modelData.value
            readonly property bool selected: modelData.selected
            height: 34
            leftPadding: 16
            rightPadding: 16
            hoverEnabled: true
            implicitWidth: chipLabel.implicitWidth + leftPadding + rightPadding
            onClicked: bar.model.setStatusFilter(modelData.value)
            background: Rectangle {
                radius: 17
                color: chip.selected ? Theme.primary
                     : chip.hovered ? Theme.fade(Theme.onSurface, 0.06) : Theme.surface
                border.width: chip.selected ? 0 : 1
                border.color: Theme.outlineVariant
            }
            contentItem: PlainLabel {
                id: chipLabel
                text: chip.modelData.label
                font: Theme.text.labelLarge.font
                color: chip.selected ? Theme.onPrimary : Theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: bar.model.showMonthFilter || bar.showClean
        spacing: 8

        MaterialIcon {
            visible: bar.model.showMonthFilter
            name: "calendar_month"
            size: 20
            color: Theme.onSurfaceVariant
        }
        ComboBox {
            id: months
            objectName: bar.name + "MonthFilter"
            visible: bar.model.showMonthFilter
            Layout.fillWidth: true
            Layout.maximumWidth: 220
            Layout.minimumWidth: 110
            implicitHeight: 38
            model: bar.model.monthOptions
            textRole: "label"
            currentIndex: bar.model.monthIndex
            onActivated: index => bar.model.setMonthFilter(bar.model.monthOptions[index].value)
            background: Rectangle {
                radius: 19
                color: Theme.surface
                border.width: months.activeFocus ? 2 : 1
                border.color: months.activeFocus ? Theme.primary : Theme.outlineVariant
            }
            indicator: MaterialIcon {
                x: months.width - width - 10
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                size: 20
                color: Theme.onSurfaceVariant
            }
            contentItem: PlainLabel {
                leftPadding: 14
                rightPadding: 30
                text: months.displayText
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            delegate: ItemDelegate {
                id: monthEntry
                required property var modelData
                required property int index
                width: months.width
                highlighted: months.highlightedIndex === index
                contentItem: PlainLabel {
                    text: monthEntry.modelData.label
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
        ThemedButton {
            objectName: bar.name + "Clean"
            visible: bar.showClean
            kind: "text"
            iconName: "cleaning_services"
            text: bar.cleanLabel
            onClicked: bar.clean()
        }
    }
}
