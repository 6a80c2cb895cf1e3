// Values across the automation boundary: an automation VARIANT to our Variant and back.
// Fonts travel as font objects of ours over the control's own font (font_object.cpp),
// pictures as the platform's picture objects (IPictureDisp over a 32-bit bitmap), and the
// control's other objects (the columns, a column, the recordset and its fields) as
// dispatch objects over ours (object_dispatch.cpp). An object of ours coming back in
// gives the very object; a font or picture of someone else's is copied into one of ours,
// so later changes to the caller's object do not reach the control.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <memory>

#include "platform/font.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace gp::com {

// By-reference values are read through. Error 13 for a type we have no form of.
Variant fromVariant(const VARIANT& v);
// `out` is cleared first. May throw gp::Error (a font the platform refuses).
void toVariant(const Variant& v, VARIANT* out);
// Writes `v` into the caller's by-reference argument `ref` in the form it has: a
// variant by reference takes any value, a typed reference the value converted to its type.
void writeBack(const Variant& v, VARIANT& ref, const Locale& loc);

// The dispatch object of one of ours; nullptr for nothing. Fonts and pictures as above.
IDispatch* dispatchOf(const std::shared_ptr<Object>& o);
// Our object behind a dispatch object: one of our own, or a copy of a font or picture.
// Error 13 for any other object.
std::shared_ptr<Object> objectOf(IUnknown* u);

// The font and picture conversions on their own (also for the property bag).
IFontDisp* fontDispOf(std::shared_ptr<Font> f);
std::shared_ptr<Font> fontOf(IUnknown* u);  // nullptr when u is no font
IPictureDisp* pictureDispOf(const Picture& p);
std::shared_ptr<Picture> pictureOf(IUnknown* u);  // nullptr when u is no picture

// What our own dispatch objects answer to kOwnObjectId: the object they stand for.
struct IOwnObject : public IUnknown {
  virtual std::shared_ptr<Object> object() const = 0;
};

// The dispatch object over the control's columns, a column, a recordset or a field.
IDispatch* makeObjectDispatch(std::shared_ptr<Object> o, const Locale& loc);

}  // namespace gp::com
