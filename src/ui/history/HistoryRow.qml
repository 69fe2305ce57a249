import QtQuick
import Tavlo

// One removable row of the history: title, the kind and subtitle, the trash mark. Activating it asks to
// remove the item.
Focusable {
    id: root

    required property string title
    required property string subtitle

    revealAlignment: 0.5
    revealMargin: 72
    height: 96

    Accessible.role: Accessible.Button
    Accessible.name: Strings.tr("fl_history_remove") + ": " + title

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 16
        color: root.highlighted ? C.white : C.w(0.06)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: face.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
        }
    }
    Column {
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: trash.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        TavText {
            objectName: "rowTitle"
            width: parent.width
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(26, { w: 700, height: 1.2, color: root.highlighted ? C.bg : C.white })
        }
        TavText {
            objectName: "rowSubtitle"
            width: parent.width
            text: root.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(20, { height: 1.2, color: root.highlighted ? C.trailingHighlighted : C.muted })
        }
    }
    TavIcon {
        id: trash
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        name: "trash"
        size: 30
        color: root.highlighted ? C.bg : C.secondary
    }
}
