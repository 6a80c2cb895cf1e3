// Conversions at the edge between the control's platform layer and Qt: strings, twips
// and pixels, colours, fonts, pictures, and Qt's key and mouse events as the platform's
// key codes, characters, shift states and buttons. Pure functions; nothing here holds
// state or talks to the control.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QVariant>
#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/textbox.h"
#include "platform/variant.h"

class QKeyEvent;
class QWidget;

namespace gp::qt {

inline QString toQ(const std::u16string& s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}
inline std::u16string fromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// Variants and QVariants. To Qt: Empty and Missing give an invalid QVariant, Null a
// QVariant holding std::nullptr_t, Boolean bool, Integer and Long int, Single float,
// Double double, Currency double (the scaled value / 10 000), Date a local QDateTime
// (days since 30 December 1899, the time as the fraction), String QString, an object
// its value when it has one (a field) and an invalid QVariant otherwise. From Qt: an
// invalid QVariant is Empty, std::nullptr_t Null, bool Boolean, the integer types Long
// (Double past its range), float Single, double Double, QDate and QDateTime Date,
// QString String, and anything else its QVariant::toString() as a String (Empty when it
// has none).
QVariant toQVariant(const gp::Variant& v);
gp::Variant toVariant(const QVariant& v);

// Twips per device-independent pixel for the widget's screen: 1440 / logical DPI, which
// is 15 at 96 DPI.
double twipsPerPixel(const QWidget* w);
// A rectangle in twips on pixel edges: each edge is rounded on its own, so neighbours
// that touch in twips touch on the screen.
QRect pixelRect(double left, double top, double width, double height, double tpp);

// A colour value (0x00BBGGRR or a system colour) to a Qt colour, and back (always RGB).
QColor toQColor(uint32_t oleColor);
uint32_t toOleColor(const QColor& c);
// A system colour (0x80000000 + index) as the palette's colour of the same use (window
// background: Base, window text: Text, button face: Button, ...), so a widget follows
// its palette, a style sheet and a dark theme; nullopt for an RGB colour (the control's
// own) and for a system colour without a palette role.
std::optional<QPalette::ColorRole> paletteRole(uint32_t oleColor);
QColor toQColor(uint32_t oleColor, const QPalette& palette,
                QPalette::ColorGroup group = QPalette::Active);

QFont toQFont(const gp::Font& f);
std::shared_ptr<gp::Font> fromQFont(const QFont& f);

QImage toQImage(const gp::Picture& p);

// Shift-state bits (Shift 1, Ctrl 2, Alt 4) of Qt's modifiers.
int16_t shiftState(Qt::KeyboardModifiers m);
// The platform's key code for a key event; 0 for keys the platform has no code for.
int16_t platformKeyCode(const QKeyEvent& e);
// The characters the platform's key translation makes of a key event (what KeyPress
// receives): printable text, Enter 13, Backspace 8, Escape 27, Ctrl with a letter its
// control code; nothing for Tab, Delete, Alt combinations and keys without text.
std::vector<char16_t> platformCharacters(const QKeyEvent& e);
// Mouse button codes (left 1, right 2, middle 4).
int16_t mouseButton(Qt::MouseButton b);
int16_t mouseButtons(Qt::MouseButtons b);

// The cursor shape of a MousePointer code; ArrowCursor for 0 and codes without a shape.
Qt::CursorShape cursorShape(int16_t mousePointer);

}  // namespace gp::qt
