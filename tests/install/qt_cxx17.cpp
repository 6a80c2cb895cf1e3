// A Qt application at C++17 that places the widget and uses only its Qt API: the
// widget's header needs no more than Qt and C++17. Types "br" and Enter over an item
// model and prints the bound value chosen; exits 1 when nothing is chosen in 5 seconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <cstdio>

#include <gridpick/hosts/qt/gridpick_widget.h>

static_assert(__cplusplus == 201703L, "built as C++17");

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
  QStandardItemModel model(0, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("name")});
  const char* names[] = {"Anna", "Bruno", "Carla"};
  for (int i = 0; i < 3; ++i)
    model.appendRow({new QStandardItem(QString::number(i + 1)), new QStandardItem(QString::fromLatin1(names[i]))});

  QWidget window;
  window.resize(400, 300);
  auto* picker = new gp::qt::GridPickWidget(&window);
  picker->placeNew(300, 300);
  picker->setBoundField(QStringLiteral("id"));
  picker->setListSearchField(QStringLiteral("name"));
  picker->setColsField(QStringLiteral("name"));
  picker->setModel(&model);
  QVariant chosen;
  QObject::connect(picker, &gp::qt::GridPickWidget::chosen, [&](const QVariant& v, int) { chosen = v; });
  window.show();
  picker->setFocus();

  QElapsedTimer t;
  t.start();
  while (!picker->focusInside() && t.elapsed() < 5000) QCoreApplication::processEvents();
  send(Qt::Key_B, QStringLiteral("b"));
  send(Qt::Key_R, QStringLiteral("r"));
  send(Qt::Key_Return, QStringLiteral("\r"));
  while (!chosen.isValid() && t.elapsed() < 5000) QCoreApplication::processEvents();
  if (!chosen.isValid()) {
    std::fprintf(stderr, "nothing chosen\n");
    return 1;
  }
  std::printf("chosen: %s (bound value %s)\n", qPrintable(picker->text()), qPrintable(chosen.toString()));
  return 0;
}
