import QtQuick
import Tavlo

// The body of the resolution dialog: Auto, then one button per height; the fixed one (or Auto) is primary
// and focused first. Closes with the chosen track id ("auto" for automatic).
Column {
    id: body

    property var tracks: []
    property string fixedId: ""

    spacing: 32
    TavText {
        objectName: "resolutionTitle"
        style: C.t(40, { w: 800 })
        text: Strings.tr("fl_resolution")
    }
    Flow {
        width: body.width
        spacing: 20
        V2Button {
            objectName: "res-auto"
            label: Strings.tr("fl_res_auto_short")
            primary: body.fixedId === ""
            autofocus: primary
            action: function() { NavPage.close("auto") }
        }
        Repeater {
            model: body.tracks
            delegate: V2Button {
                required property var modelData
                objectName: "res-" + modelData.id
                label: modelData.label
                primary: String(modelData.id) === body.fixedId
                autofocus: primary
                action: function() { NavPage.close(String(modelData.id)) }
            }
        }
    }
}
