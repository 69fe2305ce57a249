import QtQuick
import QtQuick.Shapes
import Tavlo

// The boot screen: the opening logo, the list opening's progress and the version. Back asks whether to
// leave the application.
FocusScope {
    id: page

    readonly property real s: ctl.layoutScale(height)

    NavPage.canPop: false
    NavPage.onPopRefused: Nav.askExitApp(page)

    BootController {
        id: ctl
        steps: Session.steps
    }

    // Deep blue a little above the middle, near black at the edges.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: page.width / 2; centerY: page.height * 0.42
                focalX: centerX; focalY: centerY
                centerRadius: Math.max(page.width, page.height) * 0.62
                GradientStop { position: 0; color: C.bootTop }
                GradientStop { position: 0.55; color: C.bootMiddle }
                GradientStop { position: 1; color: C.bootBottom }
            }
            startX: 0; startY: 0
            PathLine { x: page.width; y: 0 }
            PathLine { x: page.width; y: page.height }
            PathLine { x: 0; y: page.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Item {
        id: area
        objectName: "bootArea"
        width: parent.width
        y: 168 * page.s
        height: Math.max(0, parent.height - y - (44 + 54 * page.s))

        OpenLogo {
            id: logo
            objectName: "openLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            logoHeight: ctl.logoHeight(area.height, page.s)
        }

        Item {
            id: room
            y: logo.height + 58 * page.s
            width: parent.width
            height: Math.max(0, area.height - y)

            Item {
                id: box
                objectName: "stepsBox"
                width: 620
                height: ctl.empty ? loading.implicitHeight : steps.implicitHeight
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                transformOrigin: Item.Top
                scale: ctl.fitScale(width, height, room.width, room.height)

                TavText {
                    id: loading
                    objectName: "bootLoading"
                    visible: ctl.empty
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: Strings.tr("open_loading")
                    style: C.t(26, { color: C.secondary, w: 600 })
                }
                BootSteps {
                    id: steps
                    objectName: "bootSteps"
                    visible: !ctl.empty
                    width: parent.width
                    controller: ctl
                }
            }
        }
    }

    TavText {
        objectName: "bootVersion"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 54 * page.s
        text: Strings.tr("version", { v: ctl.version() })
        style: C.t(20, { color: C.muted, w: 600 })
    }
}
