import QtQuick
import Tavlo

// A row of a vertical list, or a chip in a horizontal row (inline). `action` is the function a tap, a click
// or the activate key runs. The box is `itemHeight` high; the item adds its outer margin (4 below a row,
// 10 right of a chip).
Focusable {
    id: root

    property string label
    property string icon
    property string trailing
    property bool selected: false
    property bool inline: false
    property var action: null
    property real itemHeight: 64
    property real labelSize: 24

    readonly property color textColor: highlighted ? C.bg : selected ? C.white : C.secondary
    readonly property color ambientColor: textColor
    readonly property bool _hasTrailing: trailing.length > 0
    readonly property real _glyph: icon.length > 0 ? 28 + 14 : 0

    actionable: typeof action === "function"
    onTapped: if (actionable) action()  // qmllint disable type

    implicitHeight: itemHeight + (inline ? 0 : 4)
    implicitWidth: 22 + _glyph + labelText.implicitWidth + (_hasTrailing ? 12 + trailingText.implicitWidth : 0) + 22
                   + (inline ? 10 : 0)
    Behavior on implicitHeight { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    Rectangle {
        id: box
        objectName: "box"
        width: parent.width - (root.inline ? 10 : 0)
        height: root.itemHeight
        radius: 14
        color: root.highlighted ? C.white : root.selected ? C.selectedFill : root.inline ? C.frame : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }

        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        TavIcon {
            id: glyph
            visible: root.icon.length > 0
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 28
            color: root.textColor
        }
        TavText {
            id: labelText
            objectName: "label"
            x: 22 + root._glyph
            anchors.verticalCenter: parent.verticalCenter
            // In a list the label takes what the trailing count leaves and is cut; a chip shows it whole.
            width: root.inline ? implicitWidth
                               : Math.max(0, box.width - x - 22 - (root._hasTrailing ? trailingText.implicitWidth + 12 : 0))
            text: root.label
            elide: root.inline ? Text.ElideNone : Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(root.labelSize, { w: root.highlighted || root.selected ? 800 : 600, height: 1.1,
                                         color: root.textColor })
        }
        TavText {
            id: trailingText
            objectName: "trailing"
            visible: root._hasTrailing
            x: root.inline ? labelText.x + labelText.width + 12 : box.width - 22 - implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            text: root.trailing
            maximumLineCount: 1
            style: C.t(20, { w: 600, tabular: true,
                             color: root.highlighted ? C.trailingHighlighted : C.muted })
        }
    }
}
