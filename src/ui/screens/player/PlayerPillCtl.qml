import QtQuick
import Tavlo

// A pill of the player's controls: icon and label.
Focusable {
    id: root
    property string icon
    property string label
    property real sidePadding: 18
    property var action: null

    readonly property color ambientColor: highlighted ? C.bg : C.white
    height: 64
    width: row.implicitWidth + 2 * sidePadding
    revealOnFocus: false
    onTapped: if (typeof action === "function") action()  // qmllint disable type

    Rectangle {
        id: box
        anchors.fill: parent
        radius: height / 2
        color: root.highlighted ? C.white : C.w(0.14)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        TavIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 30
            color: root.ambientColor
        }
        TavText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            style: C.t(22, { w: 700, color: root.ambientColor })
        }
    }
}
