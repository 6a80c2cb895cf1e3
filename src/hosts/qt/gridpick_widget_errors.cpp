// Errors that reach the Qt host from inside an event handler: the keystroke, click or
// focus change that raised one ends, the user is told, and the program goes on. The
// control's own reports (its message boxes) happen inside the core; what arrives here
// is what the core lets out to its host, such as a list whose fields changed under it.
#include <QMessageBox>
#include <new>

#include "control/literal.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace gp::qt {

void GridPickWidgetPrivate::hostError(const QPointer<GridPickWidget>& widget, std::exception_ptr error) noexcept {
  try {
    int32_t number = 0;
    std::u16string text;
    try {
      std::rethrow_exception(error);
    } catch (const gp::Error& e) {
      number = e.number();
      text = e.description();
    } catch (const std::bad_alloc&) {
      number = gp::err::OutOfMemory;
      text = gp::errorText(number);
    } catch (const std::exception& e) {
      text = gp::u16(e.what());
    } catch (...) {
      text = u"unknown failure";
    }
    // The same line as the headless host's: error NUMBER "TEXT".
    const QString line = QStringLiteral("error %1 ").arg(number) + QString::fromStdString(gp::quoteLiteral(text));
    if (!widget) {
      qWarning("GridPick: %s", qPrintable(line));
      return;
    }
    GridPickWidgetPrivate* d = get(widget.data());
    d->emitTrace(line);
    if (!widget) return;
    const QString shown = number != 0 ? QStringLiteral("%1\n\n(error %2)").arg(toQ(text)).arg(number) : toQ(text);
    if (d->messageBox_) {
      d->messageBox_(shown);
      return;
    }
    QMessageBox box(QMessageBox::Warning, QString(), shown, QMessageBox::Ok, widget->window());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  } catch (...) {
    // Telling the user failed as well (no memory left, a handler that throws): the
    // program still goes on.
  }
}

// The children's event handlers, each guarded as a whole: Qt's own dispatch runs inside.
bool TextBoxEdit::event(QEvent* e) {
  bool handled = true;
  host_->guarded([&] { handled = QLineEdit::event(e); });
  return handled;
}

bool DropButton::event(QEvent* e) {
  bool handled = true;
  host_->guarded([&] { handled = QToolButton::event(e); });
  return handled;
}

bool ListGridView::event(QEvent* e) {
  bool handled = true;
  host_->guarded([&] { handled = QTableView::event(e); });
  return handled;
}

}  // namespace gp::qt
