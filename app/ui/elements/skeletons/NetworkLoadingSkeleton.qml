import QtQuick
import QtQuick.Layouts

// Network card placeholders, pulsing together, while the network list loads.
ShimmerLoading {
    id: skeleton

    property int itemCount: 6

    ColumnLayout {
        width: skeleton.width
        spacing: 8
        Repeater {
            model: skeleton.itemCount
            delegate: NetworkCardSkeleton { Layout.fillWidth: true }
        }
    }
}
