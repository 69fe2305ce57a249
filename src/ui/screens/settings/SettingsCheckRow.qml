import QtQuick
import Tavlo

// A row with a check box: the box, filled with a check when checked, and the label.
Focusable {
    id: root

    property string label
    property bool checked: false

    readonly property color textColor: highlighted ? C.bg : C.white
    readonly property color ambientColor: textColor

    implicitHeight: 76
    height: 76

    Rectangle {
        id: box
        width: parent.width
        height: 72
        radius: 16
        color: root.highlighted ? C.white : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Rectangle {
            id: tick
            objectName: "box"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 8
            color: root.checked ? C.accent : "transparent"
            border.width: 3
            border.color: root.checked ? C.accent : root.highlighted ? C.bg : C.radioRing
            TavIcon {
                anchors.centerIn: parent
                visible: root.checked
                name: "check"
                size: 24
                color: C.white
            }
        }
        TavText {
            objectName: "label"
            anchors.left: tick.right
            anchors.leftMargin: 18
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            style: C.t(24, { w: 700, color: root.textColor })
        }
    }
}
