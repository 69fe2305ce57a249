import QtQuick
import Tavlo

// A rounded artwork frame: the caller's layers are clipped to the frame; when highlighted a dark gap of 4,
// a white ring of 4 and a soft drop shadow surround it.
Item {
    id: root
    property bool highlighted: false
    property real radius: 16
    default property alias content: frame.data

    implicitWidth: 320
    implicitHeight: 180

    Item {
        id: ring
        anchors.fill: parent
        opacity: root.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }

        KitShadow {
            shadowColor: C.shadowDeep
            blur: 16
            offsetY: 8
            radius: root.radius + 8
            boxWidth: ring.width + 16
            boxHeight: ring.height + 16
            x: -8 - margin
            y: -8 + 8 - margin
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -8
            radius: root.radius + 8
            color: C.white
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: root.radius + 4
            color: C.bg
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: C.frame
        layer.enabled: true
        layer.smooth: true
        layer.effect: RoundClip { radius: root.radius }
    }
}
