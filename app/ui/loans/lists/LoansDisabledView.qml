import QtQuick
import Vellumora.Ui

// What the loans page shows while lending, borrowing and the network requests are all switched
// off: the exchange sign, why the page is empty, and the way to the settings.
Item {
    id: view

    signal openSettings()

    objectName: "loansDisabled"

    PremiumEmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        titleObjectName: "loansDisabledTitle"
        icon: "swap_horiz"
        accentColor: Theme.onSurfaceVariant
        title: Texts.tr("loans_disabled_title", Texts.language)
        message: Texts.tr("loans_disabled_body", Texts.language)
        actionLabel: Texts.tr("loans_disabled_open_settings", Texts.language)
        actionIcon: "settings"
        actionObjectName: "loansDisabledOpenSettings"
        actionEnabled: true
        onActionTriggered: view.openSettings()
    }
}
