import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The linked-devices page: the device list, the code shown to another installation, or the code
// typed from one, one at a time with a cross-fade; the bar's back arrow leaves the pairing views.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property DevicePairingController controller:
        page ? page.controller as DevicePairingController : null
    readonly property bool ownTopBar: true

    objectName: "devicePairingScreen"
    background: PageGradient {}

    // The controller arrives with the page, which may be set after the view is complete.
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: DevicePageBar {
        title: screen.controller ? screen.controller.title : ""
        cancels: screen.controller ? screen.controller.view !== "devices" : false
        onBack: screen.controller.back()
    }

    // The views bind to the controller throughout: they are made once it is there.
    Loader {
        anchors.fill: parent
        active: screen.controller !== null
        sourceComponent: Item {
            PairingDevicesView {
                objectName: "devices"
                anchors.fill: parent
                controller: screen.controller
                opacity: screen.controller.view === "devices" ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
            PairingShowCodeView {
                objectName: "showCode"
                anchors.fill: parent
                controller: screen.controller
                opacity: screen.controller.view === "showCode" ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
            PairingEnterCodeView {
                objectName: "enterCode"
                anchors.fill: parent
                controller: screen.controller
                opacity: screen.controller.view === "enterCode" ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
        }
    }

    DevicePrompts {
        source: screen.controller ? screen.controller.prompts : null
    }
}
