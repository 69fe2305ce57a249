import QtQuick

// The on-screen keyboard (filled in below).
Item {
}
