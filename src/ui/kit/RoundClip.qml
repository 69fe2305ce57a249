import QtQuick

// Clips a layered item to a rounded rectangle of its size: the kit's one way of rounding content that
// is not a plain Rectangle. Use as `layer.enabled: true; layer.effect: RoundClip { radius: 14 }`.
ShaderEffect {
    property var source
    property real radius: 0
    readonly property size itemSize: Qt.size(width, height)
    fragmentShader: Qt.resolvedUrl("shaders/roundmask.frag.qsb")
}
