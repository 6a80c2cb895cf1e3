// Qt edge conversions. Key codes follow the platform's virtual-key numbering; a key
// that types a character without a key of its own gets the code the headless host
// gives that character, so both hosts report the same KeyDown for it.
#include "hosts/qt/qt_convert.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/keys.h"
#include "platform/colors.h"

namespace gp::qt {

// A null widget, or a reported DPI of zero or less, counts as 96 DPI, so the result is positive
// and can be divided by. At 144 DPI it is 10.
double twipsPerPixel(const QWidget* w) {
  int dpi = w ? w->logicalDpiX() : 96;
  if (dpi <= 0) dpi = 96;
  return 1440.0 / double(dpi);
}

// The size is the difference of two rounded edges, not a rounded size. At 15 twips per pixel, left
// 10 and width 10 give edges 0.67 and 1.33, both rounded to 1, so the rectangle is empty; its
// neighbour from 20 to 30 runs from 1 to 2 without a gap. A negative size becomes 0.
QRect pixelRect(double left, double top, double width, double height, double tpp) {
  const int l = int(std::lround(left / tpp));
  const int t = int(std::lround(top / tpp));
  const int r = int(std::lround((left + width) / tpp));
  const int b = int(std::lround((top + height) / tpp));
  return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

QColor toQColor(uint32_t oleColor) {
  // colorToRgb's result is read with red in the high byte, the reverse of the byte order
  // toOleColor writes.
  const uint32_t rgb = gp::colorToRgb(oleColor);
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

std::optional<QPalette::ColorRole> paletteRole(uint32_t oleColor) {
  // The top bit marks a system colour; without it the value is an RGB colour and has no role. The
  // low byte then picks the system colour.
  if (!(oleColor & 0x80000000u)) return std::nullopt;
  switch (oleColor & 0xFFu) {
    case 4: case 15: case 22: return QPalette::Button;  // menu, button face, 3-D light
    case 5: return QPalette::Base;          // window background
    case 6: case 16: return QPalette::Mid;  // window frame, button shadow
    case 7: case 8: return QPalette::Text;  // menu text, window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 17: return QPalette::PlaceholderText;  // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;        // 3-D highlight
    case 21: return QPalette::Dark;         // 3-D dark shadow
    case 1: return QPalette::Window;        // desktop
    case 12: return QPalette::Window;       // application workspace
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return std::nullopt;
  }
}

QColor toQColor(uint32_t oleColor, const QPalette& palette, QPalette::ColorGroup group) {
  // The palette wins where a role exists; RGB colours and system colours without a role take the
  // fixed conversion.
  if (auto role = paletteRole(oleColor)) return palette.color(group, *role);
  return toQColor(oleColor);
}

// Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped.
uint32_t toOleColor(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QFont toQFont(const gp::Font& f) {
  QFont q(toQ(f.name));
  // A size of zero or less leaves the point size QFont chose itself.
  if (f.size > 0) q.setPointSizeF(f.size);
  // The clamp keeps the cast within Qt's named weights, Thin (100) to Black (900); a weight of 0
  // becomes 100.
  q.setWeight(QFont::Weight(std::clamp<int>(f.weight, 100, 900)));
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strikethrough);
  return q;
}

std::shared_ptr<gp::Font> fromQFont(const QFont& q) {
  auto f = std::make_shared<gp::Font>();
  f->name = fromQ(q.family());
  // Qt reports -1 for a font whose size was set in pixels; such a font gets 9 points.
  f->size = q.pointSizeF() > 0 ? q.pointSizeF() : 9;
  f->weight = int16_t(q.weight());
  f->italic = q.italic();
  f->underline = q.underline();
  f->strikethrough = q.strikeOut();
  return f;
}

QImage toQImage(const gp::Picture& p) {
  // The factors are widened before they are multiplied, as a large width times height would
  // overflow 32 bits. A picture with fewer pixels than its size needs gives a null image, so the
  // loops below never read past its data.
  if (p.width <= 0 || p.height <= 0 || p.pixels.size() < size_t(p.width) * size_t(p.height))
    return QImage();
  QImage img(p.width, p.height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < p.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // The pixels are copied as they are, so Picture must hold them in QRgb's layout, 0xAARRGGBB.
    for (int32_t x = 0; x < p.width; ++x) line[x] = p.at(x, y);
  }
  return img;
}

int16_t shiftState(Qt::KeyboardModifiers m) {
  int16_t s = 0;
  if (m & Qt::ShiftModifier) s |= gp::shiftbit::Shift;
  if (m & Qt::ControlModifier) s |= gp::shiftbit::Ctrl;
  if (m & Qt::AltModifier) s |= gp::shiftbit::Alt;
  return s;
}

// The tests run from the most specific to the least: keypad keys, keys with a fixed code, function
// keys, letters and digits, and last the character typed.
int16_t platformKeyCode(const QKeyEvent& e) {
  const int k = e.key();
  // Qt gives keypad digits the same key values as the top row, and only the modifier tells them
  // apart: keypad 5 gives 101, top-row 5 gives 53. Keypad keys not listed here, such as Enter or
  // the arrows, go on to the common switch.
  if (e.modifiers() & Qt::KeypadModifier) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return int16_t(96 + (k - Qt::Key_0));
    switch (k) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: case Qt::Key_Comma: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  switch (k) {
    case Qt::Key_Backspace: return gp::key::Back;
    case Qt::Key_Tab: case Qt::Key_Backtab: return gp::key::Tab;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return: case Qt::Key_Enter: return gp::key::Enter;
    case Qt::Key_Shift: return gp::key::Shift;
    case Qt::Key_Control: return gp::key::Ctrl;
    case Qt::Key_Alt: case Qt::Key_AltGr: return gp::key::Alt;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return gp::key::Escape;
    case Qt::Key_Space: return gp::key::Space;
    case Qt::Key_PageUp: return gp::key::PageUp;
    case Qt::Key_PageDown: return gp::key::PageDown;
    case Qt::Key_End: return gp::key::End;
    case Qt::Key_Home: return gp::key::Home;
    case Qt::Key_Left: return gp::key::Left;
    case Qt::Key_Up: return gp::key::Up;
    case Qt::Key_Right: return gp::key::Right;
    case Qt::Key_Down: return gp::key::Down;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return gp::key::Delete;
    case Qt::Key_Meta: case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: break;
  }
  // Counted from F1, so F5 is F1 + 4. This relies on both numberings being consecutive.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return int16_t(gp::key::F1 + (k - Qt::Key_F1));
  // Qt numbers these keys by their ASCII codes, so Key_A is already 65 and needs no table.
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return int16_t(k);
  // Punctuation and letters outside A..Z: the key of the character typed.
  const QString text = e.text();
  // With Ctrl held the text can be a control character, which names no key; such text is passed
  // over and the key value decides below.
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F)
    return gp::keyForCharacter(char16_t(text.at(0).unicode())).keyCode;
  // Qt's keys without a character start at 0x01000000, so a value under 0x10000 is a character and
  // fits char16_t.
  if (k > 0x20 && k < 0x10000) return gp::keyForCharacter(char16_t(k)).keyCode;
  return 0;
}

// The named keys come first because their result doesn't depend on the event's text or modifiers.
std::vector<char16_t> platformCharacters(const QKeyEvent& e) {
  const int k = e.key();
  const auto m = e.modifiers();
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return {u'\r'};
    case Qt::Key_Backspace: return {u'\b'};
    case Qt::Key_Escape: return {char16_t(27)};
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Delete: return {};
    default: break;
  }
  // Alt combinations are menu keys, not characters.
  if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) return {};
  // With Ctrl held the event's text is not used: letters count from 1, so Ctrl+C gives 3, and keys
  // outside these cases give nothing.
  if (m & Qt::ControlModifier) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return {char16_t(k - Qt::Key_A + 1)};
    switch (k) {
      case Qt::Key_BracketLeft: return {char16_t(27)};
      case Qt::Key_Backslash: return {char16_t(28)};
      case Qt::Key_BracketRight: return {char16_t(29)};
      default: return {};
    }
  }
  std::vector<char16_t> out;
  // The text is taken by UTF-16 units, so a character outside the basic plane gives two entries,
  // its surrogates in order.
  for (QChar c : e.text()) {
    const char16_t u = char16_t(c.unicode());
    if (u >= 0x20 && u != 0x7F) out.push_back(u);
  }
  return out;
}

// One button as a code; other buttons give 0.
int16_t mouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return gp::button::Left;
    case Qt::RightButton: return gp::button::Right;
    case Qt::MiddleButton: return gp::button::Middle;
    default: return 0;
  }
}

// All buttons held, as a sum of bits: left and right together give 3.
int16_t mouseButtons(Qt::MouseButtons b) {
  int16_t r = 0;
  if (b & Qt::LeftButton) r |= gp::button::Left;
  if (b & Qt::RightButton) r |= gp::button::Right;
  if (b & Qt::MiddleButton) r |= gp::button::Middle;
  return r;
}

Qt::CursorShape cursorShape(int16_t p) {
  switch (p) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5: case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

// ---------------------------------------------------------------- variants

namespace {
const QDateTime& oleEpoch() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch;
}
QDateTime fromOleDate(double d) {
  // Before the epoch the fraction still counts forward from the day's midnight.
  const double whole = std::trunc(d);
  // The sign belongs to the whole days only. For -1.25 the day is 29 December 1899 and the
  // fraction 0.25, so the time is 06:00. Rounding to the millisecond absorbs the error of the
  // floating-point fraction.
  const qint64 ms = qint64(std::llround(std::abs(d - whole) * 86400000.0));
  return oleEpoch().addDays(qint64(whole)).addMSecs(ms);
}
// The inverse of fromOleDate: 29 December 1899 06:00 is day -1 with fraction 0.25. Subtracting the
// fraction gives -1.25, where adding it would give -0.75, which reads back as a time on the epoch
// day.
double toOleDate(const QDateTime& t) {
  const QDateTime midnight(t.date(), QTime(0, 0));
  const double days = double(oleEpoch().date().daysTo(t.date()));
  const double frac = double(midnight.msecsTo(t)) / 86400000.0;
  return days < 0 ? days - frac : days + frac;
}
}  // namespace

QVariant toQVariant(const gp::Variant& value) {
  // Everything below works on the resolved value; one that is still an Object after this gives an
  // invalid QVariant.
  const gp::Variant v = value.resolved();
  switch (v.type()) {
    case gp::VarType::Empty: case gp::VarType::Missing: case gp::VarType::Object: return {};
    // Null keeps a value of its own, so toVariant can turn it back into Null instead of Empty.
    case gp::VarType::Null: return QVariant::fromValue(nullptr);
    case gp::VarType::Boolean: return v.rawI2() != 0;
    case gp::VarType::Integer: return int(v.rawI2());
    case gp::VarType::Long: return int(v.rawI4());
    case gp::VarType::Single: return v.rawR4();
    case gp::VarType::Double: return v.rawR8();
    // The scaled integer 12345 becomes 1.2345. A double holds about 15 digits, so very large
    // amounts lose their last places.
    case gp::VarType::Currency: return double(v.rawCurrency()) / 10000.0;
    case gp::VarType::Date: return fromOleDate(v.rawR8());
    case gp::VarType::String: return toQ(v.rawString());
  }
  return {};
}

gp::Variant toVariant(const QVariant& v) {
  if (!v.isValid()) return {};
  switch (v.metaType().id()) {
    case QMetaType::Nullptr: return gp::Variant::null();
    case QMetaType::Bool: return gp::Variant::boolean(v.toBool());
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong: {
      bool ok = false;
      const qlonglong n = v.toLongLong(&ok);
      // Integers are chosen by value, not by type: a 64-bit 5 becomes a Long, while an unsigned
      // 3,000,000,000 is past the 32-bit range and becomes a Double.
      if (ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
        return gp::Variant::i4(int32_t(n));
      return gp::Variant::r8(v.toDouble());
    }
    case QMetaType::Float: return gp::Variant::r4(v.toFloat());
    case QMetaType::Double: return gp::Variant::r8(v.toDouble());
    case QMetaType::QDate: return gp::Variant::date(toOleDate(QDateTime(v.toDate(), QTime(0, 0))));
    // A time in UTC or another zone is moved to local time first, since the Date value carries no
    // zone.
    case QMetaType::QDateTime: return gp::Variant::date(toOleDate(v.toDateTime().toLocalTime()));
    case QMetaType::QString: return gp::Variant::string(fromQ(v.toString()));
    default: break;
  }
  // Types without a case above, such as QTime, go over as their text if Qt can convert them.
  if (v.canConvert<QString>()) return gp::Variant::string(fromQ(v.toString()));
  return {};
}

}  // namespace gp::qt
