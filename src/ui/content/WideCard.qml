import QtQuick
import Tavlo

// A landscape card (16:9) of a channel or of an item to resume, with its title and subtitle. Revealed
// from the leading edge, as the first card of a row is.
Focusable {
    id: root

    property string image
    property string title
    property string subtitle: ""
    // 0 to 1, or undefined for no bar.
    property var progress: undefined
    // The image is a channel logo, shown whole on a plain field.
    property bool logoMode: false
    // A V2Badge for the top left corner, or null.
    property Component badge: null

    readonly property bool _hasProgress: progress !== undefined && progress !== null

    revealAlignment: 0
    revealOnlyIfHidden: false
    width: 400
    implicitWidth: width
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width

        V2Art {
            objectName: "picture"
            width: root.width
            height: 225
            radius: 16
            highlighted: root.highlighted

            Rectangle {
                anchors.fill: parent
                visible: root.logoMode
                color: C.surface
            }
            NetImage {
                objectName: "wideImage"
                readonly property bool logo: root.logoMode
                width: logo ? parent.width / 2 : parent.width
                height: logo ? parent.height * 0.6 : parent.height
                anchors.centerIn: parent
                color: logo ? "transparent" : C.placeholder
                address: root.image
                initials: ContentRules.initials(root.title)
                initialsSize: 56
                fit: logo ? "contain" : "cover"
                decodeWidth: logo ? 240 : 640
            }
            Rectangle {
                objectName: "wideShade"
                visible: root._hasProgress
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height * 0.45
                gradient: Gradient {
                    GradientStop { position: 0; color: C.b(0) }
                    GradientStop { position: 1; color: C.b(0.85) }
                }
            }
            V2Bar {
                objectName: "wideProgress"
                visible: root._hasProgress
                value: root._hasProgress ? root.progress : 0
                height: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
            Loader {
                objectName: "wideBadge"
                x: 14
                y: 14
                active: root.badge !== null
                sourceComponent: root.badge
            }
        }
        Item {
            width: 1
            height: 14
        }
        TavText {
            objectName: "wideTitle"
            width: root.width
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(24, { w: 700, height: 1.25 })
        }
        TavText {
            objectName: "wideSubtitle"
            visible: root.subtitle.length > 0
            width: root.width
            text: root.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(20, { color: C.muted, height: 1.3 })
        }
    }
}
