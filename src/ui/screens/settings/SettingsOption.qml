import QtQuick
import Tavlo

// A choice of a panel: the radio mark, the label and a check at the end when chosen.
Focusable {
    id: root

    property string label
    property bool checked: false
    property real rowHeight: 88

    readonly property color textColor: highlighted ? C.bg : C.white
    readonly property color ambientColor: textColor

    implicitHeight: rowHeight
    height: rowHeight

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 18
        color: root.highlighted ? C.white : C.w(0.06)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        V2Radio {
            id: radio
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            checked: root.checked
            highlighted: root.highlighted
        }
        TavText {
            objectName: "label"
            anchors.left: radio.right
            anchors.leftMargin: 20
            anchors.right: mark.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            style: C.t(26, { w: 700, color: root.textColor })
        }
        TavIcon {
            id: mark
            objectName: "check"
            visible: root.checked
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "check"
            size: 30
            color: root.highlighted ? C.bg : C.accent
        }
    }
}
