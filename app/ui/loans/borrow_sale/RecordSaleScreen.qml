pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Recording the sale of a copy: the book, the price with what the copy and the book cost, the
// day, the buyer among the contacts and a note, then confirm. With the commerce module off the
// page only says so.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property RecordSaleController controller:
        page ? page.controller as RecordSaleController : null
    readonly property bool ownTopBar: true
    readonly property bool enabledModule: controller !== null && controller.commerceEnabled

    objectName: "recordSaleScreen"
    background: PageGradient {}

    header: LoansPageBar {
        title: screen.enabledModule ? Texts.tr("record_sale_title", Texts.language) : Texts.tr("error", Texts.language)
        onBack: screen.controller.back()
    }

    Label {
        objectName: "commerceDisabled"
        anchors.centerIn: parent
        visible: screen.controller !== null && !screen.enabledModule
        text: Texts.tr("commerce_module_disabled", Texts.language)
        textFormat: Text.PlainText
        font: Theme.text.bodyLarge.font
        color: Theme.onSurface
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.enabledModule

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 600)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 6 }

            LoansCard {
                objectName: "saleBookCard"
                Layout.fillWidth: true
                visible: screen.controller !== null && screen.controller.hasBook
                implicitHeight: bookColumn.implicitHeight + 32
                ColumnLayout {
                    id: bookColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 4
                    PlainLabel {
                        objectName: "saleBookTitle"
                        Layout.fillWidth: true
                        text: screen.controller ? screen.controller.bookTitle : ""
                        wrapMode: Text.WordWrap
                        font: Theme.text.headlineMedium.font
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "saleCopyLabel"
                        text: screen.controller ? screen.controller.copyLabel : ""
                        textFormat: Text.PlainText
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            ContactFormField {
                objectName: "salePriceField"
                Layout.fillWidth: true
                caption: Texts.tr("sale_price", Texts.language)
                iconName: "sell"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: screen.controller ? screen.controller.priceText : ""
                error: screen.controller ? screen.controller.priceError : ""
                onEdited: value => screen.controller.priceText = value
                Label {
                    objectName: "saleCurrency"
                    rightPadding: 8
                    text: screen.controller ? screen.controller.currency : ""
                    textFormat: Text.PlainText
                    font: Theme.text.labelLarge.font
                    color: Theme.onSurfaceVariant
                }
            }
            Label {
                objectName: "salePriceHint"
                Layout.fillWidth: true
                Layout.topMargin: -8
                Layout.leftMargin: 4
                visible: text.length > 0
                text: screen.controller ? screen.controller.priceHint : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }

            LoansCard {
                Layout.fillWidth: true
                implicitHeight: choices.implicitHeight
                ColumnLayout {
                    id: choices
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    spacing: 0
                    ItemDelegate {
                        objectName: "saleDateRow"
                        Layout.fillWidth: true
                        implicitHeight: 64
                        onClicked: screen.controller.pickDate()
                        contentItem: RowLayout {
                            spacing: 14
                            MaterialIcon { name: "calendar_today"; size: 22; color: Theme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    text: Texts.tr("sale_date", Texts.language)
                                    textFormat: Text.PlainText
                                    font: Theme.text.labelMedium.font
                                    color: Theme.onSurfaceVariant
                                }
                                Label {
                                    objectName: "saleDateText"
                                    text: screen.controller ? screen.controller.saleDateText : ""
                                    textFormat: Text.PlainText
                                    font: Theme.text.bodyLarge.font
                                    color: Theme.onSurface
                                }
                            }
                            MaterialIcon { name: "edit_calendar"; size: 20; color: Theme.onSurfaceVariant }
                        }
                    }
                    Rectangle { Layout.fillWidth: true; Layout.leftMargin: 52; implicitHeight: 1; color: Theme.divider.color }
                    ItemDelegate {
                        objectName: "saleBuyerRow"
                        Layout.fillWidth: true
                        implicitHeight: 64
                        onClicked: screen.controller.pickBuyer()
                        contentItem: RowLayout {
                            spacing: 14
                            MaterialIcon { name: "person"; size: 22; color: Theme.primary }
                            PlainLabel {
                                objectName: "saleBuyerText"
                                Layout.fillWidth: true
                                text: screen.controller ? screen.controller.buyerText : ""
                                elide: Text.ElideRight
                                font: Theme.text.bodyLarge.font
                                color: screen.controller && screen.controller.hasBuyer ? Theme.onSurface
                                                                                      : Theme.onSurfaceVariant
                            }
                            MaterialIcon { name: "chevron_right"; size: 22; color: Theme.onSurfaceVariant }
                        }
                    }
                }
            }

            ContactFormField {
                objectName: "saleNotesField"
                Layout.fillWidth: true
                caption: Texts.tr("sale_notes", Texts.language)
                iconName: "notes"
                multiline: true
                lines: 3
                text: screen.controller ? screen.controller.notes : ""
                onEdited: value => screen.controller.notes = value
            }

            ThemedButton {
                objectName: "confirmSaleButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                readonly property bool busy: screen.controller !== null && screen.controller.submitting
                enabled: !busy
                iconName: busy ? "" : "point_of_sale"
                text: busy ? "" : Texts.tr("confirm_sale", Texts.language)
                onClicked: screen.controller.confirm()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: parent.busy
                    running: visible
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }

    // The contacts are loading: nothing else can be pressed meanwhile.
    Popup {
        objectName: "buyersLoading"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: screen.controller !== null && screen.controller.loadingBuyers
        background: Rectangle { radius: 16; color: Theme.surface }
        contentItem: BusyIndicator { running: true }
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind === "datePicker") {
                datePicker.serial = serial
                datePicker.first = args.first
                datePicker.last = args.last
                datePicker.initial = args.initial
                datePicker.open()
            } else if (kind === "buyerSheet") {
                buyerSheet.serial = serial
                buyerSheet.open()
            } else {
                screen.controller.prompts.dismiss(serial)
            }
        }
    }

    BookDatePickerDialog {
        id: datePicker
        property int serial: 0
        onFinished: value => screen.controller.prompts.answer(serial, value)
    }

    BottomSheet {
        id: buyerSheet
        objectName: "buyerSheet"
        property int serial: 0
        startFraction: 0.6
        minFraction: 0.3
        maxFraction: 0.9
        onFinished: value => screen.controller.prompts.answer(serial, value)

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 8
                Layout.bottomMargin: 4
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("select_buyer", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.titleLarge.font
                    color: Theme.onSurface
                }
                ToolButton {
                    objectName: "buyerSheetClose"
                    PlainToolTip { text: Texts.tr("close", Texts.language) }
                    Accessible.name: Texts.tr("close", Texts.language)
                    contentItem: MaterialIcon { name: "close"; color: Theme.onSurfaceVariant }
                    onClicked: buyerSheet.finish(undefined)
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }
            ListView {
                id: buyerList
                objectName: "buyerList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: screen.controller ? screen.controller.buyers : null
                delegate: ItemDelegate {
                    id: buyer
                    required property string label
                    required property string detail
                    required property string initial
                    required property int index
                    objectName: "buyer_" + index
                    width: ListView.view.width
                    implicitHeight: detail.length > 0 ? 68 : 56
                    onClicked: buyerSheet.finish(index)
                    contentItem: RowLayout {
                        spacing: 14
                        Rectangle {
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            radius: 20
                            color: Theme.primaryContainer
                            PlainLabel {
                                anchors.centerIn: parent
                                text: buyer.initial
                                font.family: Theme.fontFamily
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: Theme.onPrimaryContainer
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: buyer.label
                                elide: Text.ElideRight
                                font: Theme.text.bodyLarge.font
                                color: Theme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                visible: buyer.detail.length > 0
                                text: buyer.detail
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
