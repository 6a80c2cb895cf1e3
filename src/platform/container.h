// The container services the control calls: the host implements Site for each control
// instance it places. Lengths are twips. The headless host implements it in memory;
// the Qt host over real widgets.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/font.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace gp {

// The control's children and surface, as the focus and input are routed to them.
enum class ChildId { None, Text1, Text2, Command1, DBGrid1, Surface };

// The host's per-instance store of settings, string key to variant. MemoryStore
// (memory_store.h) is the one in memory, behind the form file too.
class PropertyStore {
 public:
  virtual ~PropertyStore() = default;
  // The stored value, or `def` when the store has no entry under the key. May throw
  // gp::Error for an entry that cannot be read.
  virtual Variant read(const std::u16string& key, const Variant& def) = 0;
  // Stores the value; the store may leave the entry out when the value equals `def`.
  virtual void write(const std::u16string& key, const Variant& value, const Variant& def) = 0;
  // Where the settings come from, for messages ("GridPick1 in form.json"); empty when
  // there is nothing to name.
  virtual std::u16string origin() const { return {}; }
};

class Site {
 public:
  virtual ~Site() = default;

  virtual const Locale& locale() const = 0;

  // --- Extender of the control's site. Left/Top are in the container's units (twips).
  virtual double left() const = 0;
  virtual void setLeft(double v) = 0;
  virtual double top() const = 0;
  virtual void setTop(double v) = 0;
  virtual void zOrder(int position) = 0;  // 0: in front of the sibling controls
  // The extender's Container object.
  virtual double containerWidth() const = 0;
  virtual double containerHeight() const = 0;
  virtual double containerScaleHeight() const = 0;  // throws Error 438 when absent
  virtual Variant containerBackColor() const = 0;

  // --- Control surface (the control's own window). Setting the width or height resizes
  // at once; the container delivers Resize and Paint inside the call.
  virtual double surfaceWidth() const = 0;
  virtual double surfaceHeight() const = 0;
  virtual void setSurfaceWidth(float v) = 0;
  virtual void setSurfaceHeight(float v) = 0;
  virtual uint32_t surfaceBackColor() const = 0;
  virtual void setSurfaceBackColor(uint32_t c) = 0;
  virtual int16_t surfaceEnabled() const = 0;
  virtual void setSurfaceEnabled(int16_t v) = 0;
  virtual float surfaceCurrentX() const = 0;
  virtual void setSurfaceCurrentX(float v) = 0;
  virtual float surfaceCurrentY() const = 0;
  virtual void setSurfaceCurrentY(float v) = 0;
  virtual int16_t surfaceAutoRedraw() const = 0;
  virtual void setSurfaceAutoRedraw(int16_t v) = 0;
  virtual std::shared_ptr<Picture> surfaceMouseIcon() const = 0;
  virtual void setSurfaceMouseIcon(std::shared_ptr<Picture> p) = 0;
  virtual int16_t surfaceMousePointer() const = 0;
  virtual void setSurfaceMousePointer(int16_t v) = 0;  // Error 380 outside 0..15 and 99
  virtual int32_t surfaceHwnd() const = 0;
  virtual void repaint() = 0;  // the container sends Paint

  virtual std::shared_ptr<Font> ambientFont() const = 0;

  // --- Notices, events, message box, keystrokes, focus.
  virtual void propertyChanged(const std::u16string& name) = 0;
  virtual bool canPropertyChange(const std::u16string& name) = 0;  // the edit request
  // Raises event `dispid` of the event interface; the host's handler may change `args`
  // (all by reference) and the raiser reads them back when this returns.
  virtual void raiseEvent(int32_t dispid, std::span<Variant> args) = 0;
  virtual void messageBox(const std::u16string& text) = 0;  // modal, OK button only
  virtual void sendKeys(const std::u16string& keys) = 0;    // queued, no waiting
  virtual void setFocus(ChildId child) = 0;
  virtual ChildId focus() const = 0;
};

}  // namespace gp
