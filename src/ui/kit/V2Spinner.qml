import QtQuick
import QtQuick.Shapes
import Tavlo

// A turning quarter arc over a faint full circle, one turn every 900 ms. The drawing is a layer of its own
// turned by the render thread, so turning repaints nothing else.
Item {
    id: root
    property real size: 36
    property real strokeWidth: 4
    property color color: C.accent

    implicitWidth: size
    implicitHeight: size

    // A stroke colour that changes after the first drawing is not redrawn (a button turning highlighted
    // while busy kept a white arc on its white face): the drawing is made anew for each colour.
    onColorChanged: {
        drawing.active = false
        drawing.active = true
    }

    Loader {
        id: drawing
        anchors.fill: parent
        sourceComponent: Shape {
            id: shape
            layer.enabled: true
            layer.samples: 4
            layer.smooth: true
            readonly property real r: (root.size - root.strokeWidth) / 2

            ShapePath {
                strokeColor: C.w(0.14)
                strokeWidth: root.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: root.size / 2; centerY: root.size / 2
                    radiusX: shape.r; radiusY: shape.r
                    startAngle: 0; sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: root.color
                strokeWidth: root.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: root.size / 2; centerY: root.size / 2
                    radiusX: shape.r; radiusY: shape.r
                    startAngle: -90; sweepAngle: 90
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: root.visible
            }
        }
    }
}
