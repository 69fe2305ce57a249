import QtQuick
import Tavlo

// One fact of the account panel: its label over its value.
Item {
    id: root
    property string label
    property string value
    width: 340
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight
    Column {
        id: column
        width: root.width - 16
        spacing: 14
        TavText {
            width: parent.width
            text: root.label
            elide: Text.ElideRight
            style: C.t(22, { color: C.muted })
        }
        TavText {
            objectName: root.objectName.length > 0 ? root.objectName + "Value" : ""
            width: parent.width
            text: root.value
            wrapMode: Text.WrapAnywhere
            style: C.t(28, { w: 800, height: 1.1, tabular: true })
        }
    }
}
