// A text style of the kit: the Manrope family at a size, colour and weight, with a letter spacing, a line
// height that is a fixed multiple of the size, and optionally tabular figures. Built by t() (C++) or
// C.t() (QML) and applied by the kit's TavText.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavlo::ui {

class TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(qreal size MEMBER size)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)  // absolute, design units
    Q_PROPERTY(qreal height MEMBER height)  // line height as a multiple of the size; 0: the font's own
    Q_PROPERTY(bool tabular MEMBER tabular)
    Q_PROPERTY(QFont font READ font)
    Q_PROPERTY(qreal lineHeightPx READ lineHeightPx)  // height × size, 0 when none

public:
    qreal size = 14;
    QColor color = Qt::white;
    int weight = 600;
    qreal letterSpacing = 0;
    qreal height = 0;
    bool tabular = false;

    QFont font() const;
    qreal lineHeightPx() const { return height > 0 ? height * size : 0; }
    bool operator==(const TextStyle &) const = default;
};

struct TextStyleArgs
{
    QColor color = Qt::white;
    qreal height = 0;  // multiple of the size; 0: none
    qreal spacing = 0;  // em; 0: none
    bool tabular = false;
    int w = 600;
};

// The family of every text, and the family of the derived faces whose digits are all one width.
inline constexpr char16_t FontFamily[] = u"Manrope";
inline constexpr char16_t TabularFamily[] = u"Manrope Tabular";

TextStyle t(qreal size, const TextStyleArgs &args = {});

// Registers the bundled faces with the font database (once; needs the GUI application). t() calls it;
// start-up calls it too so that texts styled without t() find the family.
void loadFonts();

}  // namespace tavlo::ui
