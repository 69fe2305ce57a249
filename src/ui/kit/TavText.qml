import QtQuick
import Tavlo

// The kit's text item: plain text only, so a name or title from a server never renders as markup or
// loads a resource; styled by a text style built with C.t().
Text {
    property textStyle style: C.t(24)

    textFormat: Text.PlainText
    font: style.font
    color: style.color
    lineHeightMode: style.height > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: style.height > 0 ? style.lineHeightPx : 1.0
    verticalAlignment: Text.AlignVCenter
}
