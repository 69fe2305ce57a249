import QtQuick
import Tavlo

// A progress bar with fully rounded ends; value is the filled fraction, clamped to [0, 1].
Item {
    id: root
    property real value: 0
    property var trackColor: undefined
    readonly property real fraction: isNaN(value) ? 0 : Math.max(0, Math.min(1, value))

    implicitHeight: 6
    implicitWidth: 200

    Item {
        anchors.fill: parent
        layer.enabled: true
        layer.smooth: true
        layer.effect: RoundClip { radius: root.height / 2 }

        Rectangle {
            anchors.fill: parent
            color: root.trackColor !== undefined ? root.trackColor : C.w(0.24)
        }
        Rectangle {
            objectName: "fill"
            height: parent.height
            width: parent.width * root.fraction
            color: C.accent
        }
    }
}
