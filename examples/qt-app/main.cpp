// A customer picker on a small form. The list shows the customers' names; choosing one
// (Enter, or a click in the list) prints its id, the bound value.
//
//   gridpick-qt-app               an interactive window
//   gridpick-qt-app --type TEXT   types TEXT and Enter into the picker, prints the bound
//                                 value and quits (run it with QT_QPA_PLATFORM=offscreen
//                                 to see it work without a display)
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include <gridpick/data/sqlscript.h>
#include <gridpick/hosts/qt/gridpick_widget.h>
#include <gridpick/platform/error.h>

namespace {

const char* kCustomers = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO customers VALUES (1, 'Anna Rossi'), (2, 'Bruno Bianchi'), (3, 'Carla Verdi'),
  (4, 'Marta Neri'), (5, 'Marta Gialli'), (6, 'Zeno Blu');
)sql";

// Types `text` and Enter as the user would: each key goes to the widget with the focus.
void typeKeys(const QString& text) {
  auto send = [](int key, const QString& t) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
    QCoreApplication::sendEvent(target, &press);
    if (QWidget* now = QApplication::focusWidget()) {
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
      QCoreApplication::sendEvent(now, &release);
    }
  };
  for (QChar c : text) send(c.isLetter() ? c.toUpper().unicode() : c.unicode(), QString(c));
  send(Qt::Key_Return, QStringLiteral("\r"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype typeAt = args.indexOf(QStringLiteral("--type"));
  const bool scripted = typeAt >= 0 && typeAt + 1 < args.size();

  QTemporaryDir dir;
  const QString dbPath = dir.filePath(QStringLiteral("customers.sqlite"));
  try {
    gp::createDatabaseFromSql(QDir::toNativeSeparators(dbPath).toStdString(), kCustomers);
  } catch (const gp::Error& e) {
    std::fprintf(stderr, "cannot make the sample database: %s\n", e.what());
    return 1;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Customers"));
  window.resize(420, 260);
  auto* label = new QLabel(QStringLiteral("Customer:"), &window);
  label->move(12, 16);
  auto* picker = new gp::qt::GridPickWidget(&window);
  picker->placeNew(1200, 180, 3600);
  // The fields and the columns first, then the source: its setter opens the list with
  // them.
  picker->setBoundField(QStringLiteral("id"));
  picker->setListSearchField(QStringLiteral("name"));
  picker->setColsField(QStringLiteral("name"));
  picker->setColsCaption(QStringLiteral("Name"));
  picker->setColsSize(QStringLiteral("3300"));
  picker->setListRecordSource(QStringLiteral("SELECT id, name FROM customers ORDER BY name"));
  picker->setListDatabaseName(dbPath);
  QObject::connect(picker, &gp::qt::GridPickWidget::propertyError,
                   [](const QString& p, int n, const QString& text) {
                     std::fprintf(stderr, "%s: error %d: %s\n", qPrintable(p), n, qPrintable(text));
                   });
  QObject::connect(picker, &gp::qt::GridPickWidget::chosen, [&] {
    std::printf("chosen: %s (bound value %s)\n", qPrintable(picker->text()),
                qPrintable(picker->boundText().toString()));
    std::fflush(stdout);
    if (scripted) QTimer::singleShot(0, &app, &QApplication::quit);
  });
  window.show();
  picker->setFocus();

  if (scripted) {
    // Types once the window is active and the picker has the focus.
    const QString text = args.at(typeAt + 1);
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [poll, picker, text] {
      if (!picker->focusInside()) return;
      poll->stop();
      typeKeys(text);
    });
    poll->start(10);
    // Nothing chosen means the picker is broken: fail rather than wait.
    QTimer::singleShot(5000, &app, [] {
      std::fprintf(stderr, "nothing was chosen\n");
      QApplication::exit(2);
    });
  }
  return app.exec();
}
