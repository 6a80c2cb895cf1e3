// The private test interface (ITestHooks): the user's input and the container's own
// settings, for clients that test the component before it has a window of its own. Each
// verb is one of the headless form's inputs; arguments are VARIANTs converted by the
// variant rules, and errors come back as a late-bound call's do.
//   type TEXT | key CODE [SHIFT] | keydown CODE [SHIFT] | keyup CODE [SHIFT]
//   click WHERE [ROW BUTTON X Y]     WHERE: "text", "button", "grid", "surface"; ROW 1-based
//   dblclick | gridrow ROW | resize WIDTH HEIGHT | move LEFT TOP | paint
//   focus TRUE|FALSE | pump | autopump TRUE|FALSE | locale NAME
//   container WIDTH HEIGHT [SCALEHEIGHT|Null] [BACKCOLOR]
//   placement LEFT TOP [WIDTH HEIGHT]: where InitNew or Load puts the control (before them)
//   geometry -> "LEFT TOP WIDTH HEIGHT" of the placed control
//   rowtop ROW -> twips from the open list's top to the 1-based row, -1 when out of view
//   draw -> the control drawn as text, the lines (UTF-16) each ended by a line feed
//   dataerror N -> the response | observe DISPATCH (or Nothing): the host's lines go to
//   its member 1 as (kind, text), kind "msgbox" or "keys"
#include <algorithm>
#include <string>

#include "hosts/com/com_convert.h"
#include "hosts/com/control_object.h"
#include "control/gridpick.h"
#include "hosts/com/inplace.h"
#include "hosts/headless/text_drawing.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

struct Args {
  ULONG argc;
  VARIANT* argv;
  const Locale& loc;
  Variant at(ULONG k) const {
    if (k >= argc) return Variant::missing();
    return fromVariant(argv[k]);
  }
  bool given(ULONG k) const { return k < argc && !at(k).isMissing(); }
  int16_t i2(ULONG k, int16_t def = 0) const { return given(k) ? at(k).toI2(loc) : def; }
  int32_t i4(ULONG k, int32_t def = 0) const { return given(k) ? at(k).toI4(loc) : def; }
  float r4(ULONG k, float def = 0) const { return given(k) ? at(k).toR4(loc) : def; }
  double r8(ULONG k) const {
    if (!given(k)) throw Error(err::ArgumentNotOptional);
    return at(k).toR8(loc);
  }
  bool flag(ULONG k) const { return given(k) && at(k).toBoolean(loc) != 0; }
  std::u16string text(ULONG k) const {
    if (!given(k)) throw Error(err::ArgumentNotOptional);
    return at(k).toString(loc);
  }
};

ChildId childNamed(const std::u16string& w) {
  if (equalsIgnoreAsciiCase(w, u"text")) return ChildId::Text2;
  if (equalsIgnoreAsciiCase(w, u"button")) return ChildId::Command1;
  if (equalsIgnoreAsciiCase(w, u"grid")) return ChildId::DBGrid1;
  if (equalsIgnoreAsciiCase(w, u"surface")) return ChildId::Surface;
  throw Error(err::InvalidCall, u"No such part of the control: " + w);
}

}  // namespace

HRESULT ControlObject::Act(const wchar_t* verbText, ULONG argc, VARIANT* argv, VARIANT* result, EXCEPINFO* error) {
  if (!verbText || (argc && !argv)) return E_POINTER;
  if (result) VariantInit(result);
  AddRef();
  HRESULT hr = S_OK;
  try {
    const std::u16string verb = u16of(verbText);
    auto is = [&](const char16_t* v) { return equalsIgnoreAsciiCase(verb, v); };
    Args a{argc, argv, form_.locale};
    if (is(u"observe")) {
      IDispatch* d = nullptr;
      if (argc && (argv[0].vt == VT_DISPATCH) && argv[0].pdispVal) {
        d = argv[0].pdispVal;
        d->AddRef();
      }
      if (observer_) observer_->Release();
      observer_ = d;
    } else if (is(u"locale")) {
      auto loc = Locale::byName(utf8(a.text(0)));
      if (!loc) throw Error(err::InvalidCall, u"No such locale: " + a.text(0));
      form_.locale = *loc;
    } else if (is(u"container")) {
      form_.width = a.r8(0);
      form_.height = a.r8(1);
      if (a.given(2)) {
        if (a.at(2).isNull()) form_.scaleHeight.reset();
        else form_.scaleHeight = a.r8(2);
      }
      if (a.given(3)) form_.backColor = a.at(3).toColor(form_.locale);
      if (inplace_) inplace_->containerFromHooks = true;
    } else if (is(u"placement")) {
      if (inst_) throw Error(err::InvalidCall, u"The control is placed already");
      placeLeft_ = a.r8(0);
      placeTop_ = a.r8(1);
      placeWidth_ = a.given(2) ? a.r8(2) : -1;
      placeHeight_ = a.given(3) ? a.r8(3) : -1;
    } else if (is(u"autopump")) {
      form_.autoPump = a.flag(0);
    } else {
      headless::Instance& inst = instance();
      if (is(u"type")) form_.type(a.text(0));
      else if (is(u"key")) form_.pressKey(a.i2(0), a.i2(1));
      else if (is(u"keydown")) form_.keyDown(a.i2(0), a.i2(1));
      else if (is(u"keyup")) form_.keyUp(a.i2(0), a.i2(1));
      else if (is(u"click"))
        form_.click(inst, childNamed(a.text(0)), a.i4(1) - 1, a.i2(2, 1), a.r4(3), a.r4(4));
      else if (is(u"dblclick")) form_.dblClick(inst);
      else if (is(u"gridrow")) form_.gridRow(inst, a.i4(0) - 1);
      else if (is(u"resize")) inst.resize(a.r8(0), a.r8(1));
      else if (is(u"move")) inst.move(a.r8(0), a.r8(1));
      else if (is(u"paint")) form_.paint(inst);
      else if (is(u"focus")) {
        if (a.flag(0)) form_.focusIn(inst);
        else form_.focusOut();
      } else if (is(u"pump")) form_.pump();
      else if (is(u"geometry")) {
        const Locale& c = Locale::enUS();
        std::u16string g = Variant::r8(inst.left()).toString(c) + u" " + Variant::r8(inst.top()).toString(c) + u" " +
                           Variant::r8(inst.surfaceWidth()).toString(c) + u" " +
                           Variant::r8(inst.surfaceHeight()).toString(c);
        if (result) toVariant(Variant(g), result);
      } else if (is(u"rowtop")) {
        // Where a click lands on a 1-based row of the open list: twips from the list's top,
        // or -1 when the row is not in view.
        ListGrid& grid = inst.control().DBGrid1;
        const int32_t row = a.i4(0) - 1, top = grid.shownTopRow();
        double y = -1;
        if (row >= top && row < std::min(grid.rowCount(), top + grid.visibleRows()))
          y = (grid.columnHeaders ? grid.headerHeight() : 0) + (row - top) * grid.rowHeight();
        if (result) toVariant(Variant::r8(y), result);
      } else if (is(u"draw")) {
        std::u16string text;
        for (const std::string& line : headless::drawControl(inst.control())) text += u16(line) + u"\n";
        if (result) toVariant(Variant(text), result);
      } else if (is(u"dataerror")) {
        const int16_t response = inst.control().Data1.reportDataError(a.i2(0));
        if (result) toVariant(Variant::i2(response), result);
      } else throw Error(err::InvalidCall, u"No such test action: " + verb);
    }
  } catch (...) {
    hr = reportCurrentException(error, kTestInterfaceId);
  }
  if (inplace_) inplace_->changed();
  Release();
  return hr;
}

}  // namespace gp::com
