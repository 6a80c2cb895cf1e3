// Every error of the Qt host's control reaches the application as errorOccurred(number,
// text, where), and as a message box too unless errorReporting is SignalOnly:
//  - the control's own reports, which the core shows as its message box (the number,
//    the site code and the text): the signal gets the number, the text and the site's
//    name; only the box shows the site code;
//  - a setter's error (propertyError as well), where is the property;
//  - a database file that is missing, which the core takes quietly as a list that is not
//    available: reported by the setter that named it;
//  - errors the core lets out of an event handler (a list whose fields changed under
//    it): the keystroke, click or focus change ends, and the program goes on.
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <cstring>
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
    d->reportError(number, toQ(text), QStringLiteral("event handler"), shown);
  } catch (...) {
    // Telling the user failed as well (no memory left, a handler that throws): the
    // program still goes on.
  }
}

namespace {

// The sites of the control's own reports, by the number of their code.
QString siteName(int code) {
  switch (code) {
    case 1: return QStringLiteral("list move");
    case 2: return QStringLiteral("bound value lookup");
    case 3: return QStringLiteral("search");
    case 5: return QStringLiteral("restoring the properties");
    case 6: return QStringLiteral("layout");
    case 7: return QStringLiteral("list setup");
    case 10: return QStringLiteral("closing the list");
    case 11: return QStringLiteral("opening the list");
    default: return QStringLiteral("control");
  }
}

}  // namespace

void GridPickWidgetPrivate::reportError(int number, const QString& text, const QString& where, const QString& boxText) {
  QPointer<GridPickWidget> self(q_ptr);
  // A report inside a setter is that setter's error too.
  if (currentSetter_ && where != QLatin1String(currentSetter_)) {
    emit q_ptr->propertyError(QString::fromLatin1(currentSetter_), number, text);
    if (!self) return;
  }
  emit q_ptr->errorOccurred(number, text, where);
  if (!self || boxText.isEmpty() || errorReporting_ == GridPickWidget::SignalOnly) return;
  if (messageBox_) {
    messageBox_(boxText);
    return;
  }
  QMessageBox box(QMessageBox::Warning, QString(), boxText, QMessageBox::Ok, q_ptr->window());
  box.setTextFormat(Qt::PlainText);
  keysDown_.clear();  // a key held now comes up in the box
  box.exec();
}

void GridPickWidgetPrivate::siteMessageBox(const std::u16string& text) {
  const QString t = toQ(text);
  emitTrace(QStringLiteral("msgbox ") + QString::fromStdString(gp::quoteLiteral(text)));
  // The control's report: "NUMBER    /M_0NN \n\nTEXT".
  static const QRegularExpression report(QStringLiteral("^(-?\\d+)    /M_(\\d\\d\\d) \n\n(.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = report.match(t);
  if (m.hasMatch()) {
    reportError(m.captured(1).toInt(), m.captured(3), siteName(m.captured(2).toInt()), t);
    return;
  }
  if (messageBox_) {
    messageBox_(t);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString(), t, QMessageBox::Ok, q_ptr->window());
  box.setTextFormat(Qt::PlainText);
  keysDown_.clear();  // a key held now comes up in the box
  box.exec();
}

void GridPickWidgetPrivate::checkListSource(const char* property) {
  static const char* const sourceSetters[] = {"listDatabaseName", "listRecordSource", "connect", "boundField",
                                              "listSearchField"};
  bool source = false;
  for (const char* p : sourceSetters) source = source || std::strcmp(p, property) == 0;
  if (!source || !control_ || control_->Data1.rowSource || control_->diagnostics().listUnavailable == 0) return;
  gp::GridPick& g = *control_;
  const QString file = toQ(g.getListDataBaseName());
  const QString connect = toQ(g.getConnect()).trimmed();
  const bool fileEngine = connect.isEmpty() || connect.compare(QStringLiteral("Access"), Qt::CaseInsensitive) == 0;
  // Only a source named in full with a file that is not there: one set before the
  // other is no error yet.
  if (!fileEngine || file.trimmed().isEmpty() || toQ(g.getListRecordSource()).trimmed().isEmpty()) return;
  if (QFileInfo(file).isFile()) return;
  // The control takes it quietly (its box shows nothing): the signals only.
  const QString text = QStringLiteral("Couldn't find file '%1'.").arg(file);
  QPointer<GridPickWidget> self(q_ptr);
  emit q_ptr->propertyError(QString::fromLatin1(property), gp::err::FileNotFound, text);
  if (self) emit q_ptr->errorOccurred(gp::err::FileNotFound, text, QString::fromLatin1(property));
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
