import QtQuick
import Tavlo

// The soft drop shadow of a rounded box, drawn by one small shader (no offscreen copy of the box). Put
// it first among the box's children, or as a sibling below it, sized like the box.
ShaderEffect {
    id: shadow

    property color shadowColor: C.shadow
    property real blur: 14
    property real offsetX: 0
    property real offsetY: 6
    property real radius: 14
    // The casting box, in the parent's coordinates (the parent itself by default).
    property real boxWidth: parent ? parent.width : 0
    property real boxHeight: parent ? parent.height : 0

    readonly property real sigma: blur / 2
    readonly property real margin: Math.ceil(blur * 1.5) + 1
    readonly property color color: shadowColor
    readonly property size itemSize: Qt.size(width, height)
    readonly property rect box: Qt.rect(margin, margin, boxWidth, boxHeight)

    x: offsetX - margin
    y: offsetY - margin
    width: boxWidth + 2 * margin
    height: boxHeight + 2 * margin
    z: -1
    blending: true
    fragmentShader: Qt.resolvedUrl("shaders/shadow.frag.qsb")
}
