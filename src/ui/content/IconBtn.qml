import QtQuick
import Tavlo

// The round icon button of the top bar: white with a dark icon and a shadow when highlighted.
Focusable {
    id: root

    property string icon
    property real size: 64

    revealOnFocus: false
    width: size
    height: size

    Rectangle {
        id: disc
        objectName: "disc"
        anchors.fill: parent
        radius: width / 2
        color: root.highlighted ? C.white : C.w(0.10)
        Behavior on color { ColorAnimation { duration: 120 } }

        KitShadow {
            radius: disc.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
    TavIcon {
        anchors.centerIn: parent
        name: root.icon
        size: 32
        color: root.highlighted ? C.bg : C.white
    }
}
