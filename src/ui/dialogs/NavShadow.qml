import QtQuick
import Tavlo

// A soft drop shadow behind a rounded box: rings of falling opacity stand in for a blur.
Item {
    id: shadow

    property color color: C.shadowDeep
    property real radius: 0
    property real offsetX: 0
    property real offsetY: 0
    property real blur: 24

    readonly property int steps: 6

    Repeater {
        model: shadow.blur > 0 ? shadow.steps : 1
        Rectangle {
            required property int index
            readonly property real grow: shadow.blur > 0 ? shadow.blur * (index + 1) / shadow.steps / 2 : 0
            x: shadow.offsetX - grow
            y: shadow.offsetY - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.color.a * (shadow.blur > 0 ? 1.6 / shadow.steps : 1))
            opacity: shadow.blur > 0 ? 1 - index / shadow.steps : 1
        }
    }
}
