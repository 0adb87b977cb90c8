import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Where the library is, as the hub directory shows it: the country, the city picked from the
// country's cities, and whether the city is shown to other libraries.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property LocationScreenController controller:
        page ? page.controller as LocationScreenController : null

    objectName: "locationScreen"
    background: PageGradient {}

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 560)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 26
                    color: Theme.fade(Theme.primary, 0.12)
                    MaterialIcon { anchors.centerIn: parent; name: "travel_explore"; size: 28; color: Theme.primary }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("settings_location_title", Texts.language)
                        font: Theme.text.titleLarge.font
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("settings_location_intro", Texts.language)
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            ThemeCard {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 40

                ColumnLayout {
                    id: card
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                    spacing: 14

                    PlainLabel {
                        text: Texts.tr("settings_location_country", Texts.language)
                        font: Theme.text.labelLarge.font
                        color: Theme.onSurface
                    }
                    TextField {
                        id: country
                        objectName: "locationCountryField"
                        Layout.preferredWidth: 120
                        text: screen.controller ? screen.controller.countryCode : ""
                        placeholderText: "FR"
                        placeholderTextColor: Theme.fade(Theme.onSurfaceVariant, 0.7)
                        maximumLength: 2
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                        leftPadding: Theme.input.paddingH
                        rightPadding: Theme.input.paddingH
                        topPadding: Theme.input.paddingV
                        bottomPadding: Theme.input.paddingV
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        validator: RegularExpressionValidator { regularExpression: /[A-Za-z]{0,2}/ }
                        onEditingFinished: screen.controller.setCountry(text)
                        background: Rectangle {
                            radius: Theme.input.radius
                            color: Theme.input.fill
                            border.width: country.activeFocus ? Theme.input.focusedWidth : Theme.input.borderWidth
                            border.color: country.activeFocus ? Theme.input.focusedColor : Theme.input.borderColor
                        }
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

                    PlainLabel {
                        text: Texts.tr("settings_location_city", Texts.language)
                        font: Theme.text.labelLarge.font
                        color: Theme.onSurface
                    }
                    LocationLabel {
                        objectName: "locationLabel"
                        Layout.fillWidth: true
                        visible: screen.controller !== null && screen.controller.hasCity
                        controller: screen.controller ? screen.controller.label : null
                        font: Theme.text.titleMedium.font
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: screen.controller !== null && !screen.controller.hasCity
                        text: Texts.tr("settings_location_no_city", Texts.language)
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 10
                        ThemedButton {
                            objectName: "chooseCityButton"
                            iconName: "location_city"
                            enabled: screen.controller !== null && screen.controller.canPickCity
                            text: Texts.tr("settings_location_choose_city", Texts.language)
                            onClicked: screen.controller.chooseCity()
                        }
                        ThemedButton {
                            objectName: "clearCityButton"
                            kind: "text"
                            iconName: "close"
                            visible: screen.controller !== null && screen.controller.hasCity
                            text: Texts.tr("settings_location_clear_city", Texts.language)
                            onClicked: screen.controller.clearCity()
                        }
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: Texts.tr("settings_location_share_city", Texts.language)
                                font: Theme.text.bodyLarge.font
                                color: Theme.onSurface
                                wrapMode: Text.Wrap
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: Texts.tr("settings_location_share_city_hint", Texts.language)
                                font: Theme.text.bodySmall.font
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }
                        Switch {
                            objectName: "shareCitySwitch"
                            checked: screen.controller !== null && screen.controller.shareCity
                            onToggled: screen.controller.setShareCity(checked)
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }

    CityPickerSheet {
        controller: screen.controller ? screen.controller.cityPicker : null
        onControllerChanged: if (controller) open()
    }
}
