// The kinds of V2Badge, in index order.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavlo::ui::badge {
Q_NAMESPACE
QML_NAMED_ELEMENT(BadgeKind)

enum BadgeKind { Live, Glass, Soft, Outline };
Q_ENUM_NS(BadgeKind)

}  // namespace tavlo::ui::badge
