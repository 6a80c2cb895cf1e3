// STUB: to be written. Text box and command button models.
#include "platform/textbox.h"
namespace gp {
void TextBox::setText(const std::u16string& t) { if (t == text_) return; text_ = t; if (onChange) onChange(); }
void TextBox::setSelStart(int32_t v) { selStart_ = v; selLength_ = 0; }
void TextBox::setSelLength(int32_t v) { selLength_ = v; }
std::u16string TextBox::selText() const { return u""; }
void TextBox::setSelText(const std::u16string&) {}
void TextBox::setMaxLength(int32_t v) { maxLength_ = v; }
void TextBox::setLeft(double v) { placement.left = v; }
void TextBox::setTop(double v) { placement.top = v; }
void TextBox::setWidth(double v) { placement.width = v; }
void TextBox::setHeight(double v) { placement.height = v; }
void TextBox::setVisible(bool v) { placement.visible = v; }
void TextBox::typeCharacter(char16_t c) { setText(text_ + c); }
void TextBox::editKey(int16_t, int16_t) {}
void TextBox::selectAll() {}
void TextBox::userKeyDown(int16_t k, int16_t s) { if (keys.keyDown) keys.keyDown(k, s); }
void TextBox::userKeyPress(int16_t a) { if (keys.keyPress) keys.keyPress(a); if (a >= 32) typeCharacter(char16_t(a)); }
void TextBox::userKeyUp(int16_t k, int16_t s) { if (keys.keyUp) keys.keyUp(k, s); }
void CommandButton::setLeft(double v) { placement.left = v; }
void CommandButton::setTop(double v) { placement.top = v; }
void CommandButton::setWidth(double v) { placement.width = v; }
void CommandButton::setHeight(double v) { placement.height = v; }
void CommandButton::setVisible(bool v) { placement.visible = v; }
}  // namespace gp
