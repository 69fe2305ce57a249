import QtQuick
import Tavlo

// A menu row: the item's icon in a circle, label, description, value and a chevron.
Focusable {
    id: root

    property string itemKey
    property string icon
    property string label
    property string description
    property string value
    property bool selected: false

    readonly property color textColor: highlighted ? C.bg : C.white
    readonly property color ambientColor: textColor

    implicitHeight: 104
    height: 104

    Rectangle {
        id: box
        width: parent.width
        height: 100
        radius: 20
        color: root.highlighted ? C.white : root.selected ? C.w(0.08) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }

        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        Rectangle {
            id: circle
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 56
            radius: 28
            color: root.highlighted ? C.b(0.08) : C.w(0.08)
            TavIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 28
                color: root.textColor
            }
        }
        Column {
            anchors.left: circle.right
            anchors.leftMargin: 20
            anchors.right: valueText.visible ? valueText.left : chevron.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TavText {
                objectName: "label"
                width: parent.width
                text: root.label
                elide: Text.ElideRight
                maximumLineCount: 1
                style: C.t(26, { w: 700, height: 1.15, color: root.textColor })
            }
            TavText {
                objectName: "description"
                visible: root.description.length > 0
                width: parent.width
                text: root.description
                elide: Text.ElideRight
                maximumLineCount: 1
                style: C.t(20, { w: 500, height: 1.2, color: root.highlighted ? C.trailingHighlighted : C.muted })
            }
        }
        TavText {
            id: valueText
            objectName: "value"
            visible: root.value.length > 0
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            maximumLineCount: 1
            style: C.t(22, { w: 600, color: root.highlighted ? C.trailingHighlighted : C.secondary })
        }
        TavIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron"
            size: 26
            color: root.highlighted ? C.bg : C.muted
        }
    }
}
