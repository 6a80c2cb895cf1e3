// A form for the screen-reader test (atspi_test.py): a line edit and a picker over a
// small list, driven by a fixed script of keys once the window is active, so a client
// over AT-SPI can compare what it is told with what the user did.
//
//   atspi_picker DATABASE   runs the script and quits
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "hosts/qt/gridpick_widget.h"

namespace {

void send(int key, const QString& text) {
  QWidget* target = QApplication::focusWidget();
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  if (QWidget* now = QApplication::focusWidget()) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(now, &release);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QWidget window;
  window.setWindowTitle(QStringLiteral("Screen reader form"));
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLineEdit;
  before->setAccessibleName(QStringLiteral("Before"));
  layout->addWidget(before);
  auto* pick = new gp::qt::GridPickWidget;
  pick->setAccessibleName(QStringLiteral("Customer"));
  pick->setBoundField(QStringLiteral("id"));
  pick->setListSearchField(QStringLiteral("name"));
  pick->setColsField(QStringLiteral("name;city"));
  pick->setListRecordSource(QStringLiteral("SELECT id, name, city FROM customers ORDER BY name, id"));
  pick->setListDatabaseName(QString::fromLocal8Bit(argv[1]));
  layout->addWidget(pick);
  layout->addStretch();
  window.resize(360, 260);
  window.show();
  // No window manager under a bare X server: the window takes the input focus itself.
  window.activateWindow();
  before->setFocus();

  // Each step a moment after the last, so the client hears them in order.
  struct Step {
    int key;
    const char* text;
  };
  static const Step steps[] = {
      {0, "mark typing"}, {Qt::Key_Tab, ""}, {'C', "c"}, {'A', "a"}, {'R', "r"}, {'L', "l"}, {'O', "o"},
      {0, "mark list"}, {Qt::Key_Down, ""}, {Qt::Key_Down, ""}, {Qt::Key_Down, ""},
      {0, "mark choose"}, {Qt::Key_Return, "\r"}, {0, "mark closed"}, {0, "done"}};
  auto* timer = new QTimer(&app);
  int at = -6;  // a start-up pause for the client to listen
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (++at < 0) return;
    if (at >= int(std::size(steps))) return;
    const Step& s = steps[at];
    if (s.key == 0) {
      std::printf("%s\n", s.text);
      std::fflush(stdout);
      // The client reads the tree, then ends the program (a last stop later).
      if (std::string(s.text) == "done") QTimer::singleShot(20000, &app, &QApplication::quit);
      return;
    }
    send(s.key, QString::fromLatin1(s.text));
  });
  timer->start(250);
  return app.exec();
}
