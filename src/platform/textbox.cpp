// Text box and command button models: the text, the selection and the platform's own
// single-line editing, and the placement of both kinds of child. Hosts draw them and
// feed user input through userKeyDown / userKeyPress / userKeyUp; the owner installs the
// notifications. Every change notification is raised after the new state is in place,
// so a handler that reads the box sees the text and caret that caused it. Clipboard and
// focus handling belong to the hosts.
#include "platform/textbox.h"

#include <algorithm>

#include "platform/error.h"

namespace gp {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Caret steps never split a surrogate pair.
int32_t stepLeft(const std::u16string& t, int32_t pos) {
  if (pos <= 0) return 0;
  --pos;
  if (pos > 0 && isLowSurrogate(t[size_t(pos)]) && isHighSurrogate(t[size_t(pos - 1)])) --pos;
  return pos;
}
int32_t stepRight(const std::u16string& t, int32_t pos) {
  int32_t n = int32_t(t.size());
  if (pos >= n) return n;
  ++pos;
  if (pos < n && isLowSurrogate(t[size_t(pos)]) && isHighSurrogate(t[size_t(pos - 1)])) ++pos;
  return pos;
}

bool isWordChar(char16_t c) { return c != u' ' && c != u'\t'; }

// Ctrl+Left: the start of the word before the caret; Ctrl+Right: the start of the next.
int32_t wordLeft(const std::u16string& t, int32_t pos) {
  while (pos > 0 && !isWordChar(t[size_t(pos - 1)])) --pos;
  while (pos > 0 && isWordChar(t[size_t(pos - 1)])) --pos;
  return pos;
}
int32_t wordRight(const std::u16string& t, int32_t pos) {
  int32_t n = int32_t(t.size());
  while (pos < n && isWordChar(t[size_t(pos)])) ++pos;
  while (pos < n && !isWordChar(t[size_t(pos)])) ++pos;
  return pos;
}

}  // namespace

void TextBox::setText(const std::u16string& t) {
  if (t == text_) return;
  text_ = t;
  // A new text puts the caret at the start, as the platform's edit control does.
  selStart_ = 0;
  selLength_ = 0;
  anchor_ = 0;
  if (onChange) onChange();
}

void TextBox::setSelStart(int32_t v) {
  if (v < 0) throw Error(err::InvalidPropertyValue);
  selStart_ = std::min<int32_t>(v, int32_t(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
}

void TextBox::setSelLength(int32_t v) {
  if (v < 0) throw Error(err::InvalidPropertyValue);
  selLength_ = std::min<int32_t>(v, int32_t(text_.size()) - selStart_);
  anchor_ = selStart_;  // the caret at the end of the selection
}

std::u16string TextBox::selText() const {
  return text_.substr(size_t(selStart_), size_t(selLength_));
}

void TextBox::setSelText(const std::u16string& t) {
  std::u16string next = text_;
  next.replace(size_t(selStart_), size_t(selLength_), t);
  int32_t caret = selStart_ + int32_t(t.size());
  bool changed = next != text_;
  text_ = std::move(next);
  selStart_ = caret;
  selLength_ = 0;
  anchor_ = caret;
  if (changed && onChange) onChange();
}

void TextBox::setMaxLength(int32_t v) {
  if (v < 0) throw Error(err::InvalidPropertyValue);
  maxLength_ = v;
}

void TextBox::setLeft(double v) { if (placement.setLeft(v)) layoutChanged(); }
void TextBox::setTop(double v) { if (placement.setTop(v)) layoutChanged(); }
void TextBox::setWidth(double v) { if (placement.setWidth(v)) layoutChanged(); }
void TextBox::setHeight(double v) { if (placement.setHeight(v)) layoutChanged(); }
void TextBox::setVisible(bool v) { if (placement.setVisible(v)) layoutChanged(); }

void TextBox::typeCharacter(char16_t c) {
  if (locked_) return;
  if (maxLength_ > 0 && int32_t(text_.size()) - selLength_ + 1 > maxLength_) return;
  setSelText(std::u16string(1, c));
}

void TextBox::editKey(int16_t keyCode, int16_t shift) {
  const bool extend = (shift & shiftbit::Shift) != 0;
  const bool word = (shift & shiftbit::Ctrl) != 0;
  const int32_t len = int32_t(text_.size());
  const int32_t selEnd = selStart_ + selLength_;
  const int32_t caret = anchor_ == selStart_ ? selEnd : selStart_;

  auto moveTo = [&](int32_t pos) {
    pos = std::clamp(pos, 0, len);
    if (extend) {
      selStart_ = std::min(anchor_, pos);
      selLength_ = std::abs(pos - anchor_);
    } else {
      selStart_ = pos;
      selLength_ = 0;
      anchor_ = pos;
    }
  };

  switch (keyCode) {
    case key::Left:
      if (!extend && selLength_ > 0 && !word) moveTo(selStart_);
      else moveTo(word ? wordLeft(text_, caret) : stepLeft(text_, caret));
      break;
    case key::Right:
      if (!extend && selLength_ > 0 && !word) moveTo(selEnd);
      else moveTo(word ? wordRight(text_, caret) : stepRight(text_, caret));
      break;
    case key::Home: moveTo(0); break;
    case key::End: moveTo(len); break;
    case key::Delete: {
      if (locked_) return;
      if (selLength_ == 0) {
        if (selStart_ >= len) return;
        selLength_ = (word ? wordRight(text_, selStart_) : stepRight(text_, selStart_)) - selStart_;
      }
      setSelText(u"");
      break;
    }
    default: break;
  }
}

void TextBox::selectAll() {
  selStart_ = 0;
  selLength_ = int32_t(text_.size());
  anchor_ = 0;
}

void TextBox::userKeyDown(int16_t keyCode, int16_t shift) {
  if (keys.keyDown) keys.keyDown(keyCode, shift);
  if (keyCode != 0) editKey(keyCode, shift);
}

void TextBox::userKeyPress(int16_t keyAscii) {
  if (keys.keyPress) keys.keyPress(keyAscii);
  if (keyAscii == 0) return;
  char16_t c = char16_t(uint16_t(keyAscii));
  if (c == u'\b') {
    if (locked_) return;
    if (selLength_ == 0) {
      if (selStart_ == 0) return;
      int32_t from = stepLeft(text_, selStart_);
      selLength_ = selStart_ - from;
      selStart_ = from;
    }
    setSelText(u"");
    return;
  }
  // A single-line box: Enter, Escape, Tab and the other control characters are not text.
  if (c < 32 || c == 127) return;
  typeCharacter(c);
}

void TextBox::userKeyUp(int16_t keyCode, int16_t shift) {
  if (keys.keyUp) keys.keyUp(keyCode, shift);
}

void CommandButton::setLeft(double v) { if (placement.setLeft(v)) layoutChanged(); }
void CommandButton::setTop(double v) { if (placement.setTop(v)) layoutChanged(); }
void CommandButton::setWidth(double v) { if (placement.setWidth(v)) layoutChanged(); }
void CommandButton::setHeight(double v) { if (placement.setHeight(v)) layoutChanged(); }
void CommandButton::setVisible(bool v) { if (placement.setVisible(v)) layoutChanged(); }

}  // namespace gp
