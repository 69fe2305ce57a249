import QtQuick
import Tavlo

// The body of the order dialog: its title and one row per order; the current one is marked and focused.
// Closes with the chosen order's name.
Column {
    id: body

    // [{name, label, current}]
    property var options: []

    spacing: 28
    TavText {
        objectName: "orderTitle"
        style: C.t(40, { w: 800 })
        text: Strings.tr("fl_sort_title")
    }
    Column {
        width: body.width
        Repeater {
            model: body.options
            delegate: V2Item {
                required property var modelData
                objectName: "order-" + modelData.name
                width: body.width
                label: modelData.label
                selected: modelData.current
                autofocus: modelData.current
                action: function() { NavPage.close(modelData.name) }
            }
        }
    }
}
