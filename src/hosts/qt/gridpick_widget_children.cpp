// The children that show the control's models: the text boxes (line edits that never
// edit on their own: every key goes through the model and the display is copied back
// from it; a typed text that matches no row in the placeholder colour) and the drop
// button drawing the model's picture.
#include <QApplication>
#include <QPalette>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>
#include <limits>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"
#include "platform/colors.h"

namespace gp::qt {

using Mouse = GridPickWidgetPrivate::Mouse;

void followColors(QWidget* w, uint32_t back, uint32_t fore, QPalette::ColorRole backRole, QPalette::ColorRole foreRole) {
  const bool ownBack = !paletteRole(back), ownFore = !paletteRole(fore);
  if (!ownBack && !ownFore) {
    // The system's colours: the palette the widget inherits (a theme, a style sheet).
    if (w->testAttribute(Qt::WA_SetPalette)) w->setPalette(QPalette());
    return;
  }
  QPalette pal = w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette(w);
  // The control's own colours, while enabled; disabled, the palette's greys show it.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    if (ownBack) pal.setColor(group, backRole, toQColor(back));
    if (ownFore) pal.setColor(group, foreRole, toQColor(fore));
  }
  if (pal != w->palette() || !w->testAttribute(Qt::WA_SetPalette)) w->setPalette(pal);
}

// ---------------------------------------------------------------- text box

TextBoxEdit::TextBoxEdit(GridPickWidgetPrivate* host, gp::TextBox& model, QWidget* parent)
    : QLineEdit(parent), host_(host), model_(model) {
  setMaxLength(std::numeric_limits<int>::max());
  setContextMenuPolicy(Qt::PreventContextMenu);
  setAcceptDrops(false);  // a drop would edit the text behind the model's back
  setMouseTracking(true);
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

void TextBoxEdit::showModel() {
  const QString t = toQ(model_.text());
  if (text() != t) setText(t);
  const int len = int(t.size());
  const int start = std::clamp<int>(model_.selStart(), 0, len);
  const int n = std::clamp<int>(model_.selLength(), 0, len - start);
  if (n > 0) {
    if (selectionStart() != start || int(selectedText().size()) != n) setSelection(start, n);
  } else {
    if (hasSelectedText()) deselect();
    if (cursorPosition() != start) setCursorPosition(start);
  }
  followColors(this, model_.backColor, model_.foreColor, QPalette::Base, QPalette::Text);
  // A typed text that matches no row shows in the theme's placeholder colour (the
  // picker's palette gives it): the row the list stands on is no match of it.
  if (&model_ == &host_->control_->Text2 && host_->control_->textMatchesNoRow()) {
    QPalette pal = palette();
    const QPalette& theme = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    for (auto group : {QPalette::Active, QPalette::Inactive})
      pal.setColor(group, QPalette::Text, theme.color(group, QPalette::PlaceholderText));
    if (pal != palette()) setPalette(pal);
  }
  if (model_.font && (!shownFont_ || !shownFont_->sameAs(*model_.font))) {
    shownFont_ = model_.font->clone();
    setFont(toQFont(*model_.font));
  }
  const Qt::Alignment a = model_.alignment == 1   ? Qt::AlignRight
                          : model_.alignment == 2 ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
  if (alignment() != (a | Qt::AlignVCenter)) setAlignment(a | Qt::AlignVCenter);
  const bool framed = model_.borderStyle != 0;
  if (hasFrame() != framed) setFrame(framed);
}

void TextBoxEdit::keyPressEvent(QKeyEvent* e) {
  e->accept();
  host_->keyWentDown(e);
  host_->textKeyDown(model_, e);
}

void TextBoxEdit::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  // Tab and Backtab moved the focus when they went down; their release is no key of
  // the box that the focus moved to.
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return;
  if (e->isAutoRepeat()) return;
  // A key pressed in another window (the Enter that closed a message box) comes up here
  // once that window is gone; the control never saw it go down.
  if (host_->keyCameUp(e)) host_->textKeyUp(model_, e);
}

void TextBoxEdit::inputMethodEvent(QInputMethodEvent* e) {
  // Composed text arrives as characters without keys of their own.
  if (!e->commitString().isEmpty()) host_->textCharacters(model_, e->commitString());
  e->accept();
}

void TextBoxEdit::focusInEvent(QFocusEvent* e) {
  host_->focusReason_ = e->reason();
  QLineEdit::focusInEvent(e);
  showModel();  // the platform's box keeps its selection: no select-all on Tab
}

void TextBoxEdit::mousePressEvent(QMouseEvent* e) {
  QPointer<TextBoxEdit> self(this);
  if (e->button() == Qt::LeftButton) {
    QLineEdit::mousePressEvent(e);
    takeSelection();
  }
  if (self) host_->childMouse(model_.mouse, Mouse::Down, e, e->position().toPoint());
}

void TextBoxEdit::mouseMoveEvent(QMouseEvent* e) {
  QPointer<TextBoxEdit> self(this);
  if (e->buttons() & Qt::LeftButton) {
    QLineEdit::mouseMoveEvent(e);
    takeSelection();
  }
  if (self) host_->childMouse(model_.mouse, Mouse::Move, e, e->position().toPoint());
}

void TextBoxEdit::mouseReleaseEvent(QMouseEvent* e) {
  QPointer<TextBoxEdit> self(this);
  QPointer<GridPickWidget> host(host_->q_ptr);
  if (e->button() == Qt::LeftButton) {
    QLineEdit::mouseReleaseEvent(e);
    takeSelection();
  }
  host_->childMouse(model_.mouse, Mouse::Up, e, e->position().toPoint());
  if (!self || !host) return;
  const bool endsDouble = host_->textDblClick_;
  host_->textDblClick_ = false;
  if (e->button() == Qt::LeftButton && !endsDouble && model_.onClick) {
    model_.onClick();
    if (host) host_->syncNow();
  } else if (e->button() == Qt::RightButton && self && host) {
    contextMenu(e->globalPosition().toPoint());
  }
}

void TextBoxEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  QPointer<GridPickWidget> host(host_->q_ptr);
  if (e->button() != Qt::LeftButton) return;
  QLineEdit::mouseDoubleClickEvent(e);
  takeSelection();
  host_->textDblClick_ = true;
  if (model_.onDblClick) model_.onDblClick();
  if (host) host_->syncNow();
}

void TextBoxEdit::takeSelection() {
  if (hasSelectedText()) {
    model_.setSelStart(selectionStart());
    model_.setSelLength(int32_t(selectedText().size()));
  } else {
    model_.setSelStart(cursorPosition());
  }
}

// The box's own menu works on the model, as the platform's edit commands do.
void TextBoxEdit::contextMenu(QPoint at) {
  QPointer<GridPickWidget> host(host_->q_ptr);
  QMenu menu(this);
  const bool sel = model_.selLength() > 0;
  const bool editable = model_.locked() == 0;
  QAction* cut = menu.addAction(QObject::tr("Cu&t"));
  cut->setEnabled(sel && editable);
  QAction* copy = menu.addAction(QObject::tr("&Copy"));
  copy->setEnabled(sel);
  QAction* paste = menu.addAction(QObject::tr("&Paste"));
  paste->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
  QAction* del = menu.addAction(QObject::tr("&Delete"));
  del->setEnabled(sel && editable);
  menu.addSeparator();
  QAction* all = menu.addAction(QObject::tr("Select &All"));
  QAction* chosen = menu.exec(at);
  if (!host || !chosen) return;
  if (chosen == copy || chosen == cut)
    QGuiApplication::clipboard()->setText(toQ(model_.selText()));
  if (chosen == cut || chosen == del) {
    model_.setSelText(u"");
  } else if (chosen == paste) {
    QString t = QGuiApplication::clipboard()->text();
    const qsizetype nl = t.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (nl >= 0) t.truncate(nl);
    if (model_.maxLength() > 0) {
      const int32_t room = model_.maxLength() - (int32_t(model_.text().size()) - model_.selLength());
      t.truncate(std::max<int32_t>(0, room));
    }
    model_.setSelText(fromQ(t));
  } else if (chosen == all) {
    model_.selectAll();
  }
  if (host) host_->syncNow();
}

// ---------------------------------------------------------------- drop button

DropButton::DropButton(GridPickWidgetPrivate* host, gp::CommandButton& model, QWidget* parent)
    : QToolButton(parent), host_(host), model_(model) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAutoRaise(false);
}

void DropButton::showModel() {
  if (model_.picture != shownPicture_) {
    shownPicture_ = model_.picture;
    image_ = shownPicture_ ? toQImage(*shownPicture_) : QImage();
    // The control's own arrows: the style draws its combo box arrow instead.
    static const QImage standard = toQImage(*gp::dropButtonPicture());
    styleArrow_ = image_ == standard;
    update();
  }
  followColors(this, model_.backColor, gp::kButtonText, QPalette::Button, QPalette::ButtonText);
}

void DropButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  opt.icon = QIcon();
  opt.text.clear();
  opt.features &= ~QStyleOptionToolButton::HasMenu;
  if (styleArrow_) {
    opt.features |= QStyleOptionToolButton::Arrow;
    opt.arrowType = Qt::DownArrow;
    opt.toolButtonStyle = Qt::ToolButtonIconOnly;
  }
  p.drawComplexControl(QStyle::CC_ToolButton, opt);
  if (!image_.isNull() && !styleArrow_) {
    QPoint at((width() - image_.width()) / 2, (height() - image_.height()) / 2);
    if (isDown()) at += QPoint(1, 1);
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    // On a screen of more device pixels than logical ones each pixel of the picture
    // becomes a block of device pixels, never a blend with its neighbours: the arrow's
    // edges stay sharp.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(at, image_.size()), image_);
  }
}

void DropButton::mousePressEvent(QMouseEvent* e) {
  QPointer<DropButton> self(this);
  QToolButton::mousePressEvent(e);
  if (self) host_->childMouse(model_.mouse, Mouse::Down, e, e->position().toPoint());
}

void DropButton::mouseMoveEvent(QMouseEvent* e) {
  QPointer<DropButton> self(this);
  QToolButton::mouseMoveEvent(e);
  if (self) host_->childMouse(model_.mouse, Mouse::Move, e, e->position().toPoint());
}

void DropButton::mouseReleaseEvent(QMouseEvent* e) {
  // MouseUp first, then the button's Click (which the base class emits on release).
  QPointer<DropButton> self(this);
  host_->childMouse(model_.mouse, Mouse::Up, e, e->position().toPoint());
  if (self) QToolButton::mouseReleaseEvent(e);
}

}  // namespace gp::qt
