import QtQuick
import Tavlo

// An explanation paragraph of a panel, `top` units below what precedes it.
Item {
    id: root
    property alias text: body.text
    property real gap: 20
    width: parent ? parent.width : 0
    implicitHeight: gap + body.implicitHeight
    height: implicitHeight
    TavText {
        id: body
        objectName: root.objectName.length > 0 ? root.objectName + "Text" : ""
        y: root.gap
        width: root.width
        wrapMode: Text.Wrap
        style: C.t(24, { w: 500, color: C.secondary, height: 1.5 })
    }
}
