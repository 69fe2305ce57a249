import QtQuick
import Tavlo

// The application's navigator on the design canvas: its pages in the canvas's page layer, dialogs and
// sheets (and anything pushed over one) in the modal layer, toasts in the toast layer, the on-screen
// keyboard above them all. Put it in the window's content item:
//
//   NavigatorHost { anchors.fill: parent; initialPage: Component { Root {} } }
//
// Back from anywhere inside reaches the navigator's polite pop through maybePop().
Item {
    id: host

    // The navigator's first page (never popped by Back).
    property Component initialPage
    // The application's navigator: Back, the key layer's scope and the page observer follow it.
    property bool keyRoot: true
    readonly property Navigator navigator: nav
    readonly property TavCanvas canvas: canvas

    function maybePop() {
        return nav.maybePop()
    }

    Navigator {
        id: nav
        keyRoot: host.keyRoot
    }

    TavCanvas {
        id: canvas
    }

    NavInputPanel {
        parent: canvas.modalLayer
        z: 1000000
    }

    Component {
        id: pageFrame
        NavPageFrame {}
    }
    Component {
        id: dialogFrame
        NavDialogFrame {}
    }
    Component {
        id: sheetFrame
        NavSheetFrame {}
    }

    Connections {
        target: nav
        function onRouteAdded(route) {
            let overModal = route.modal
            for (let i = 0; i < route.index && !overModal; ++i)
                overModal = nav.routeAt(i).modal
            const layer = overModal ? canvas.modalLayer : canvas.pageLayer
            const made = route.kind === NavRoute.Page ? pageFrame : route.kind === NavRoute.Dialog ? dialogFrame : sheetFrame
            made.createObject(layer, { route: route, z: route.index })
        }
    }

    Component.onCompleted: {
        if (initialPage)
            nav.push(Nav.firstRoute(initialPage))
    }
}
