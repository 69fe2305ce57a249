import QtQuick

// Vertical space in a panel's column.
Item {
    property real size: 20
    width: 1
    height: size
}
