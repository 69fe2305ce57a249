import QtQuick
import Tavlo

// What a row shows while its items are still loading.
Row {
    spacing: 16

    V2Spinner {
        size: 32
        strokeWidth: 4
        color: C.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    TavText {
        objectName: "loadingText"
        anchors.verticalCenter: parent.verticalCenter
        text: Strings.tr("loading_short")
        style: C.t(24, { color: C.muted })
    }
}
