import QtQuick
import Tavlo

// The kit's pill button. `action` is the function a tap, a click or the activate key runs; a busy button,
// or one without an action, still takes the focus but runs nothing and shows no clicking hand.
Focusable {
    id: root

    property string label
    property string icon
    property string value
    property var action: null
    property bool primary: false
    property bool busy: false
    property real buttonHeight: 76
    property real padding: 34
    property real fontSize: 25
    property real minimumWidth: 0

    readonly property color contentColor: highlighted ? C.bg : C.white
    readonly property color ambientColor: contentColor
    readonly property bool _hasValue: value.length > 0
    readonly property bool _showGlyph: busy || icon.length > 0

    actionable: !busy && typeof action === "function"
    onTapped: if (actionable) action()  // qmllint disable type
    opacity: enabled ? 1 : 0.45

    implicitHeight: buttonHeight
    implicitWidth: Math.max(minimumWidth, content.naturalWidth + 2 * padding)
    Behavior on implicitWidth { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    Behavior on implicitHeight { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    Rectangle {
        id: box
        objectName: "box"
        anchors.fill: parent
        radius: 14
        color: root.highlighted ? C.white : root.primary ? C.accent : C.w(0.14)
        Behavior on color { ColorAnimation { duration: 120 } }

        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    Item {
        id: content
        objectName: "content"
        readonly property real glyphWidth: root._showGlyph ? 30 + 14 : 0
        readonly property real valueWidth: root._hasValue ? 10 + valueText.implicitWidth : 0
        readonly property real naturalWidth: glyphWidth + labelText.implicitWidth + valueWidth
        // The label gives way first when the box is narrower than the content.
        readonly property real labelWidth: Math.max(0, Math.min(labelText.implicitWidth,
                                                                 root.width - 2 * root.padding - glyphWidth - valueWidth))
        width: glyphWidth + labelWidth + valueWidth
        height: parent.height
        anchors.centerIn: parent

        V2Spinner {
            objectName: "spinner"
            visible: root.busy
            size: 30
            strokeWidth: 4
            color: root.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
        TavIcon {
            objectName: "icon"
            visible: !root.busy && root.icon.length > 0
            name: root.icon
            size: 30
            color: root.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            id: labelText
            x: content.glyphWidth
            width: content.labelWidth
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(root.fontSize, { w: 700, height: 1.0, color: root.contentColor })
        }
        TavText {
            id: valueText
            visible: root._hasValue
            x: content.glyphWidth + content.labelWidth + 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            maximumLineCount: 1
            style: C.t(root.fontSize, { w: 600, height: 1.0, tabular: true,
                                        color: root.highlighted ? C.trailingHighlighted : C.secondary })
        }
    }
}
