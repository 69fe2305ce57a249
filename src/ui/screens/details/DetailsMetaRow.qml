import QtQuick
import Tavlo

// The meta row: the facts separated by "•", the age as an outline badge, the rating with a gold star and
// one soft badge per version label; the parts wrap onto further rows when the width is short.
Flow {
    id: root
    property var items: []
    property string age
    property string rating
    property var tags: []
    property real size: 26

    spacing: 14
    visible: (items || []).length > 0 || age.length > 0 || rating.length > 0 || (tags || []).length > 0

    Repeater {
        model: root.items
        Row {
            required property string modelData
            required property int index
            spacing: 14
            height: badgeHeight.height
            TavText {
                visible: index > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "•"
                style: C.t(root.size, { color: C.muted })
            }
            TavText {
                objectName: "metaItem"
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                style: C.t(root.size, { w: 700, tabular: true, color: C.secondary })
            }
        }
    }
    V2Badge {
        id: badgeHeight
        objectName: "metaAge"
        visible: root.age.length > 0
        label: root.age
        kind: BadgeKind.Outline
    }
    Row {
        visible: root.rating.length > 0
        spacing: 8
        height: badgeHeight.height
        TavIcon {
            name: "star"
            size: root.size
            color: C.star
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            objectName: "metaRating"
            anchors.verticalCenter: parent.verticalCenter
            text: root.rating
            style: C.t(root.size, { w: 700, tabular: true })
        }
    }
    Repeater {
        model: root.tags
        V2Badge {
            required property string modelData
            objectName: "metaTag"
            label: modelData
            kind: BadgeKind.Soft
        }
    }
}
