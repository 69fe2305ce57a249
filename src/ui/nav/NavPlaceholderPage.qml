import QtQuick
import Tavlo

// Stands in for a screen that is not built yet: names the page and what it was opened with; Back pops it.
Item {
    id: page

    property string kind
    property var args: ({})

    Text {
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: C.muted
        font.family: "Manrope"
        font.pixelSize: 32
        font.weight: Font.DemiBold
        text: {
            const parts = [Nav.pageTypeOf(page.kind)]
            for (const k in page.args) {
                const v = page.args[k]
                if (v !== undefined && v !== null && typeof v !== "object")
                    parts.push(k + ": " + v)
            }
            return parts.join("\n")
        }
    }
}
