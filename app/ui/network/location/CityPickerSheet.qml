pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Picks one city of a country: a search field (one search per pause in typing) over the matching
// cities. A tapped row ends the sheet with that city; closing it otherwise ends it with none.
BottomSheet {
    id: sheet

    // The picker of the current opening; none while the sheet is closed.
    property CityPickerController controller: null
    readonly property bool loading: controller !== null && controller.loading
    readonly property bool available: controller !== null && controller.available
    readonly property bool empty: controller === null || controller.empty

    objectName: "cityPickerSheet"
    onOpened: {
        search.text = ""
        search.forceActiveFocus()
    }
    onFinished: value => {
        if (!sheet.controller)
            return
        if (value === undefined)
            sheet.controller.dismiss()
        else
            sheet.controller.choose(value)
    }

    ColumnLayout {
        width: sheet.width
        height: (sheet.parent ? sheet.parent.height * 0.75 : 560) - 36
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("settings_city_picker_title", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Rectangle {
                radius: 10
                color: Theme.fade(Theme.primary, 0.12)
                implicitWidth: code.implicitWidth + 16
                implicitHeight: code.implicitHeight + 6
                PlainLabel {
                    id: code
                    objectName: "cityPickerCountry"
                    anchors.centerIn: parent
                    text: sheet.controller ? sheet.controller.countryCode : ""
                    font: Theme.text.labelLarge.font
                    color: Theme.primary
                }
            }
        }

        AppTextField {
            id: search
            objectName: "citySearchField"
            iconName: "search"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholderText: Texts.tr("search", Texts.language)
            font: Theme.text.bodyLarge.font
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: if (sheet.controller) sheet.controller.setQuery(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "cityPickerLoading"
                anchors.centerIn: parent
                running: sheet.loading
                visible: running
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 64
                visible: !sheet.loading && (!sheet.available || sheet.empty)
                spacing: 8
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: sheet.available ? "location_searching" : "cloud_off"
                    size: 36
                    color: Theme.fade(Theme.onSurfaceVariant, 0.6)
                }
                PlainLabel {
                    objectName: "cityPickerMessage"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Texts.tr(sheet.available ? "settings_city_no_match"
                                                              : "settings_city_unavailable",
                                   Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
            }
            ListView {
                objectName: "cityList"
                anchors.fill: parent
                visible: sheet.available && !sheet.empty
                clip: true
                model: sheet.controller ? sheet.controller.results : null
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string name
                    required property string subtitle
                    objectName: "cityRow_" + index
                    width: ListView.view.width
                    leftPadding: 20
                    rightPadding: 20
                    onClicked: sheet.finish(row.index)
                    contentItem: RowLayout {
                        spacing: 14
                        Rectangle {
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 18
                            color: Theme.fade(Theme.primary, 0.1)
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: "location_city"
                                size: 20
                                color: Theme.primary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                font: Theme.text.bodyLarge.font
                                color: Theme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                visible: row.subtitle.length > 0
                                text: row.subtitle
                                elide: Text.ElideRight
                                font: Theme.text.bodySmall.font
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
