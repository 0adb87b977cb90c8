import QtQuick
import Vellumora.Ui

// Covers the system status strip with the header gradient so a scrolling header never shows
// content behind it.
HeaderGradient {
    property real topPadding: 0

    height: topPadding
    visible: topPadding > 0
}
