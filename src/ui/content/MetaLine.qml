import QtQuick
import Tavlo

// The facts under a title (year, duration, genre) and the rating with its star, on one line as narrow as
// its content; the facts give way to the rating when room runs out. Empty facts are skipped.
Item {
    id: root

    property var parts: []
    // The catalog's raw rating text, formatted here.
    property string rating: ""
    property real size: 20
    property color colour: C.secondary
    readonly property string separator: " · "

    readonly property string partsText: ContentRules.metaText(parts || [])
    readonly property string ratingShown: ContentRules.ratingText(rating, Strings.lang)
    readonly property real _ratingWidth: ratingShown.length > 0
                                          ? (partsText.length > 0 ? sep.implicitWidth : 0) + size + 6 + ratingLabel.implicitWidth
                                          : 0

    implicitWidth: (partsText.length > 0 ? partsLabel.implicitWidth : 0) + _ratingWidth
    implicitHeight: Math.ceil(size * 1.3)

    Row {
        height: parent.height
        TavText {
            id: partsLabel
            objectName: "metaParts"
            visible: root.partsText.length > 0
            width: Math.max(0, Math.min(implicitWidth, root.width - root._ratingWidth))
            height: parent.height
            text: root.partsText
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(root.size, { color: root.colour, tabular: true })
        }
        TavText {
            id: sep
            visible: root.ratingShown.length > 0 && root.partsText.length > 0
            height: parent.height
            text: root.separator
            style: C.t(root.size, { color: root.colour })
        }
        TavIcon {
            objectName: "metaStar"
            visible: root.ratingShown.length > 0
            name: "star"
            size: root.size
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            visible: root.ratingShown.length > 0
            width: 6
            height: 1
        }
        TavText {
            id: ratingLabel
            objectName: "metaRating"
            visible: root.ratingShown.length > 0
            height: parent.height
            text: root.ratingShown
            maximumLineCount: 1
            style: C.t(root.size, { color: root.colour, tabular: true })
        }
    }
}
