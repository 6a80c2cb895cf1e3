// The widget as a Qt developer uses it: sized and placed by layouts, its list shown over
// the window, its properties' units, one signal a change from any cause, value arguments
// that survive a queued connection, deletion from a slot, errors as signals, and a list
// from an item model.
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
INSERT INTO customers VALUES (1, 'Anna', 'Torino'), (2, 'Bruno', 'Bari'), (3, 'Carla', 'Napoli'),
  (4, 'Carlo', 'Roma'), (5, 'Dario', 'Genova'), (6, 'Elena', 'Pisa'), (7, 'Fabio', 'Lecce'),
  (8, 'Gina', 'Como'), (9, 'Ugo', 'Asti'), (10, 'Zoe', 'Bra');
)sql";

// Fields and columns, then the source; no placing in twips.
void configure(GridPickWidget* p, const gp::test::TempDatabase& db) {
  p->setBoundField(QStringLiteral("id"));
  p->setListSearchField(QStringLiteral("name"));
  p->setColsField(QStringLiteral("name;city"));
  p->setColsSize(QStringLiteral("1500;1200"));
  p->setListRecordSource(QStringLiteral("SELECT id, name, city FROM customers ORDER BY name"));
  p->setListDatabaseName(QString::fromStdString(db.path().string()));
}

// A window with a form layout: a line edit, then the picker.
struct LaidOut {
  QWidget window;
  QLineEdit* before = nullptr;
  GridPickWidget* pick = nullptr;
  QStringList boxes;

  explicit LaidOut(QWidget* panelParent = nullptr) {
    (void)panelParent;
    window.resize(420, 300);
    auto* form = new QFormLayout(&window);
    before = new QLineEdit;
    form->addRow(QStringLiteral("Before"), before);
    pick = new GridPickWidget;
    pick->setMessageBoxHandler([this](const QString& t) { boxes << t; });
    form->addRow(QStringLiteral("Customer"), pick);
  }
  void show() {
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
    before->setFocus();
    QCoreApplication::processEvents();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), k, m);
    QCoreApplication::processEvents();
  }
  void type(const char* text) {
    for (const char* p = text; *p; ++p) QTest::keyClick(window.windowHandle(), *p);
    QCoreApplication::processEvents();
  }
};

// The same picture, but for shading a few steps apart (a gradient's rounding).
bool nearlyEqual(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 || std::abs(qBlue(p) - qBlue(q)) > 24)
        return false;
    }
  return true;
}

QWidget* listFrame(GridPickWidget* p) { return gp::qt::listViewOf(p)->parentWidget(); }
bool listShown(GridPickWidget* p) {
  QWidget* frame = listFrame(p);
  return frame->isVisible() && !frame->geometry().isEmpty() && gp::qt::listViewOf(p)->isVisible();
}

}  // namespace

class GridPickWidgetApiTest : public QObject {
  Q_OBJECT

 private slots:
  // Layouts size it from its hints (one text line and the style's frame, a fixed
  // height) and it works without any placing in twips.
  void layoutsSizeAndPlaceIt() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    QLineEdit reference;
    QCOMPARE(f.pick->sizeHint().height(), reference.sizeHint().height());
    QVERIFY(f.pick->minimumSizeHint().width() > 0);
    QVERIFY(f.pick->minimumSizeHint().width() <= f.pick->sizeHint().width());
    QCOMPARE(f.pick->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    f.show();
    QCOMPARE(f.pick->height(), f.pick->sizeHint().height());
    QVERIFY(f.pick->width() > f.pick->sizeHint().width() / 2);
    // The text box and the button fill the widget.
    QLineEdit* box = gp::qt::textBoxOf(f.pick);
    QToolButton* button = gp::qt::dropButtonOf(f.pick);
    QCOMPARE(box->geometry().united(button->geometry()), f.pick->rect());
    f.key(Qt::Key_Tab);
    QVERIFY(f.pick->dropDown());
    QVERIFY(listShown(f.pick));
    f.type("car");
    QCOMPARE(f.pick->currentRow(), 2);
    f.key(Qt::Key_Return);
    QCOMPARE(f.pick->boundText().toString(), QStringLiteral("3"));
    QCOMPARE(f.pick->text(), QStringLiteral("Carla"));

    // A horizontal layout gives it its width, never more than its height.
    QWidget row;
    auto* h = new QHBoxLayout(&row);
    auto* other = new GridPickWidget;
    h->addWidget(other);
    row.resize(578, 378);
    row.show();
    QCoreApplication::processEvents();
    QCOMPARE(other->height(), other->sizeHint().height());
    QVERIFY(other->width() > 500);
    QCOMPARE(gp::qt::textBoxOf(other)->geometry().united(gp::qt::dropButtonOf(other)->geometry()), other->rect());
  }

  // The list opens over the window, outside a short panel and a scroll area, inside the
  // window, and follows the widget as its layout moves it.
  void theListShowsOverTheWindow() {
    gp::test::TempDatabase db(kSql);
    QWidget window;
    window.resize(400, 320);
    auto* outer = new QVBoxLayout(&window);
    auto* area = new QScrollArea;
    area->setFixedHeight(60);
    area->setWidgetResizable(true);
    auto* panel = new QWidget;
    auto* inPanel = new QHBoxLayout(panel);
    auto* pick = new GridPickWidget;
    inPanel->addWidget(pick);
    area->setWidget(panel);
    outer->addWidget(area);
    outer->addStretch();
    configure(pick, db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pick->showPopup();
    QCoreApplication::processEvents();
    QVERIFY(pick->dropDown());
    QWidget* frame = listFrame(pick);
    QCOMPARE(frame->parentWidget(), &window);
    QVERIFY(listShown(pick));
    QVERIFY(window.rect().contains(frame->geometry()));
    const QPoint below = pick->mapTo(&window, QPoint(0, pick->height()));
    QVERIFY(frame->geometry().top() >= below.y());
    QVERIFY(frame->geometry().bottom() > area->mapTo(&window, QPoint(0, area->height())).y());
    QVERIFY(frame->height() > 60);
    // Its whole list is seen: the frame is the list's size.
    QCOMPARE(frame->size(), gp::qt::listViewOf(pick)->size());
    pick->hidePopup();
    QCoreApplication::processEvents();
    QVERIFY(!listShown(pick));

    // Moved by its layout, it opens at its new place.
    outer->insertSpacing(0, 40);
    QCoreApplication::processEvents();
    pick->showPopup();
    QCoreApplication::processEvents();
    QCOMPARE(frame->geometry().top(), pick->mapTo(&window, QPoint(0, pick->height())).y() + 1);
  }

  // A form's properties in any order, dropDown among them, give the same widget: the
  // list opens once the widget shows where its layout puts it.
  void propertiesInAnyOrderGiveTheSameWidget() {
    gp::test::TempDatabase db(kSql);
    const QList<QPair<const char*, QVariant>> props = {
        {"boundField", QStringLiteral("id")},
        {"listSearchField", QStringLiteral("name")},
        {"colsField", QStringLiteral("name;city")},
        {"colsCaption", QStringLiteral("Name;City")},
        {"listRecordSource", QStringLiteral("SELECT id, name, city FROM customers ORDER BY name")},
        {"listDatabaseName", QString::fromStdString(db.path().string())},
        {"listHeight", 1800},
        {"dropDown", true},
        {"boundText", QStringLiteral("5")},
    };
    struct Seen {
      QRect geometry, frame;
      QString text, bound;
      bool open = false;
    };
    QList<Seen> seen;
    for (bool reversed : {false, true}) {
      QWidget window;
      window.resize(400, 300);
      auto* v = new QVBoxLayout(&window);
      auto* pick = new GridPickWidget;
      v->addWidget(pick);
      v->addStretch();
      for (qsizetype i = 0; i < props.size(); ++i) {
        const auto& [name, value] = props[reversed ? props.size() - 1 - i : i];
        QVERIFY(pick->setProperty(name, value));
      }
      QVERIFY(pick->dropDown());  // asked for, opened once it shows
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QCoreApplication::processEvents();
      seen.push_back({pick->geometry(), listFrame(pick)->geometry(), pick->text(), pick->boundText().toString(),
                      pick->control().getDropDown() != 0});
      QVERIFY(listShown(pick));
      QVERIFY(pick->height() > 0 && pick->width() > 100);
    }
    QCOMPARE(seen[0].geometry, seen[1].geometry);
    QCOMPARE(seen[0].frame, seen[1].frame);
    QCOMPARE(seen[0].bound, QStringLiteral("5"));
    QCOMPARE(seen[1].bound, QStringLiteral("5"));
    QCOMPARE(seen[0].text, QStringLiteral("Dario"));
    QCOMPARE(seen[1].text, QStringLiteral("Dario"));
    QVERIFY(seen[0].open && seen[1].open);
  }

  // A form applied again (retranslateUi, a second load) with the same values sets
  // nothing up again: the user's row stays.
  void theSameValuesAgainChangeNothing() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    f.pick->setBoundText(QStringLiteral("7"));
    QSignalSpy notices(f.pick, &GridPickWidget::propertyNotice);
    configure(f.pick, db);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(f.pick->boundText().toString(), QStringLiteral("7"));
    QCOMPARE(f.pick->text(), QStringLiteral("Fabio"));
  }

  // listHeight is in twips; visibleRows sets it in rows.
  void visibleRowsSetsTheListHeightInRows() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    QSignalSpy heights(f.pick, &GridPickWidget::listHeightChanged);
    f.pick->setVisibleRows(4);
    QCOMPARE(f.pick->visibleRows(), 4);
    QCOMPARE(heights.count(), 1);
    f.pick->showPopup();
    QCoreApplication::processEvents();
    QCOMPARE(f.pick->control().DBGrid1.visibleRows(), 4);
    f.pick->hidePopup();
    f.pick->setVisibleRows(8);
    QCOMPARE(f.pick->visibleRows(), 8);
    QVERIFY(f.pick->listHeight() > 8 * 200);
    // Zero rows is refused and changes nothing.
    QSignalSpy errors(f.pick, &GridPickWidget::propertyError);
    f.pick->setVisibleRows(0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(f.pick->visibleRows(), 8);
  }

  // The setters are slots, with showPopup, hidePopup and clear; clear empties the text
  // and the bound value together.
  void slotsAndClear() {
    const QMetaObject* mo = &GridPickWidget::staticMetaObject;
    for (const char* slot : {"setText(QString)", "setBoundText(QVariant)", "setDropDown(bool)", "showPopup()",
                             "hidePopup()", "clear()", "setListRecordSource(QString)", "setVisibleRows(int)"}) {
      const int i = mo->indexOfSlot(slot);
      QVERIFY2(i >= 0, slot);
      QCOMPARE(mo->method(i).methodType(), QMetaMethod::Slot);
    }
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    f.pick->setBoundText(QStringLiteral("4"));
    QCOMPARE(f.pick->text(), QStringLiteral("Carlo"));
    QSignalSpy texts(f.pick, &GridPickWidget::textChanged);
    QSignalSpy bounds(f.pick, &GridPickWidget::boundTextChanged);
    f.pick->clear();
    QCOMPARE(f.pick->text(), QString());
    QCOMPARE(f.pick->boundText().toString(), QString());
    QCOMPARE(texts.count(), 1);
    QCOMPARE(bounds.count(), 1);
    QVERIFY(!f.pick->dropDown());
  }

  // One notification per change, from any cause; textEdited for the user's edits only;
  // chosen with the bound value and the row; the popup's own signals.
  void oneSignalPerChangeFromAnyCause() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    QSignalSpy texts(f.pick, &GridPickWidget::textChanged);
    QSignalSpy edits(f.pick, &GridPickWidget::textEdited);
    QSignalSpy bounds(f.pick, &GridPickWidget::boundTextChanged);
    QSignalSpy rows(f.pick, &GridPickWidget::currentRowChanged);
    QSignalSpy shown(f.pick, &GridPickWidget::popupShown);
    QSignalSpy hidden(f.pick, &GridPickWidget::popupHidden);
    QSignalSpy opens(f.pick, &GridPickWidget::dropDownChanged);
    QSignalSpy chosen(f.pick, &GridPickWidget::chosen);

    f.pick->setBoundText(QStringLiteral("2"));  // three notices inside, one change
    QCOMPARE(bounds.count(), 1);
    QCOMPARE(bounds.last().at(0).toString(), QStringLiteral("2"));
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.last().at(0).toString(), QStringLiteral("Bruno"));
    QCOMPARE(edits.count(), 0);
    QVERIFY(!f.pick->dropDown());  // a setter never opens the list

    f.key(Qt::Key_Tab);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(opens.count(), 1);
    QCOMPARE(opens.last().at(0).toBool(), true);
    f.key(Qt::Key_End);
    texts.clear();
    f.type("d");  // the user's edit: both signals, once each
    QCOMPARE(texts.count(), 1);
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.last().at(0).toString(), QStringLiteral("Brunod"));
    f.pick->selectAll();
    texts.clear();
    edits.clear();
    rows.clear();
    f.key(Qt::Key_Backspace);
    QCOMPARE(edits.count(), 1);
    f.type("el");
    QCOMPARE(f.pick->currentRow(), 5);
    QVERIFY(rows.count() >= 1);
    texts.clear();
    edits.clear();
    bounds.clear();
    f.key(Qt::Key_Return);  // a choice: the text and the bound value change, no edit
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last().at(0).toString(), QStringLiteral("6"));
    QCOMPARE(chosen.last().at(1).toInt(), 5);
    QCOMPARE(bounds.count(), 1);
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.last().at(0).toString(), QStringLiteral("Elena"));
    QCOMPARE(edits.count(), 0);
    QCOMPARE(hidden.count(), 1);  // the choice closed the list
    QCOMPARE(shown.count(), 1);
  }

  // Setting a property from code never opens the list, dropDown aside.
  void settingFromCodeNeverOpensTheList() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    f.show();
    configure(f.pick, db);
    f.pick->setText(QStringLiteral("Gi"));
    f.pick->setBoundText(QStringLiteral("9"));
    f.pick->setColsCaption(QStringLiteral("Name;City"));
    f.pick->setListHeight(1800);
    QCoreApplication::processEvents();
    QVERIFY(!f.pick->dropDown());
    QVERIFY(!listShown(f.pick));
    // The focus in the picker: the same.
    f.key(Qt::Key_Tab);
    f.pick->hidePopup();
    f.pick->setText(QStringLiteral("Zo"));
    f.pick->setListRecordSource(QStringLiteral("SELECT id, name FROM customers"));
    QCoreApplication::processEvents();
    QVERIFY(!f.pick->dropDown());
  }

  // Arguments are values: a queued slot gets a copy that outlives the emission, and a
  // direct slot's answer is read back.
  void eventArgumentsSurviveAQueuedConnection() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    QList<int> queued;
    QObject receiver;
    QObject::connect(f.pick, &GridPickWidget::keyDown, &receiver,
                     [&](gp::qt::KeyArgs k) { queued << k.keyCode(); }, Qt::QueuedConnection);
    QList<QString> names;
    QObject::connect(f.pick, &GridPickWidget::controlEvent, &receiver,
                     [&](gp::qt::EventArgs e) { names << e.name(); }, Qt::QueuedConnection);
    QObject::connect(f.pick, &GridPickWidget::keyPress, [](gp::qt::KeyPressArgs k) {
      if (k.keyAscii() == 'x') k.setKeyAscii(0);
    });
    f.key(Qt::Key_Tab);
    f.type("axb");
    QCoreApplication::processEvents();
    QCOMPARE(f.pick->text(), QStringLiteral("ab"));
    QCOMPARE(queued, (QList<int>{'A', 'X', 'B'}));
    QVERIFY(names.contains(QStringLiteral("KeyPress")));
  }

  // A slot may delete the widget, whatever it is connected to.
  void deletingTheWidgetInASlotIsSafe() {
    gp::test::TempDatabase db(kSql);
    const char* signalsToTry[] = {"chosen", "textChanged", "boundTextChanged", "keyDown", "popupHidden",
                                  "changed"};
    for (const char* name : signalsToTry) {
      LaidOut f;
      configure(f.pick, db);
      f.show();
      QPointer<GridPickWidget> pick(f.pick);
      auto kill = [&] { delete pick.data(); };
      if (!strcmp(name, "chosen")) QObject::connect(f.pick, &GridPickWidget::chosen, kill);
      if (!strcmp(name, "textChanged")) QObject::connect(f.pick, &GridPickWidget::textChanged, kill);
      if (!strcmp(name, "boundTextChanged")) QObject::connect(f.pick, &GridPickWidget::boundTextChanged, kill);
      if (!strcmp(name, "keyDown")) QObject::connect(f.pick, &GridPickWidget::keyDown, kill);
      if (!strcmp(name, "popupHidden")) QObject::connect(f.pick, &GridPickWidget::popupHidden, kill);
      if (!strcmp(name, "changed")) QObject::connect(f.pick, &GridPickWidget::changed, kill);
      f.key(Qt::Key_Tab);
      if (pick) f.type("ca");
      if (pick) f.key(Qt::Key_Return);
      QCoreApplication::processEvents();
      QVERIFY2(!pick, name);
      // The window goes on: its other widgets still work.
      f.before->clear();
      f.before->setFocus();
      f.type("ok");
      QCOMPARE(f.before->text(), QStringLiteral("ok"));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A click in the list queues its Enter: deleted by chosen from there as well.
    LaidOut f;
    configure(f.pick, db);
    f.show();
    QPointer<GridPickWidget> pick(f.pick);
    QObject::connect(f.pick, &GridPickWidget::chosen, [&] { delete pick.data(); });
    f.pick->showPopup();
    QCoreApplication::processEvents();
    QTableView* view = gp::qt::listViewOf(f.pick);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(1, 0)).center());
    QCoreApplication::processEvents();
    QVERIFY(!pick);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Errors are signals; the message box is the control's form, only when asked for.
  void errorsAreSignals() {
    gp::test::TempDatabase db(kSql);
    for (auto mode : {GridPickWidget::MessageBox, GridPickWidget::SignalOnly}) {
      LaidOut f;
      f.pick->setErrorReporting(mode);
      f.show();
      QSignalSpy errors(f.pick, &GridPickWidget::errorOccurred);
      QSignalSpy propertyErrors(f.pick, &GridPickWidget::propertyError);
      configure(f.pick, db);
      QCOMPARE(errors.count(), 0);
      f.pick->setListRecordSource(QStringLiteral("nowhere"));  // no such table
      QCOMPARE(errors.count(), 1);
      QCOMPARE(errors.last().at(0).toInt(), 3078);
      QVERIFY(!errors.last().at(1).toString().contains(QStringLiteral("/M_")));
      QCOMPARE(errors.last().at(2).toString(), QStringLiteral("list setup"));
      QCOMPARE(propertyErrors.count(), 1);
      QCOMPARE(propertyErrors.last().at(0).toString(), QStringLiteral("listRecordSource"));
      if (mode == GridPickWidget::MessageBox) {
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes[0].startsWith(QStringLiteral("3078    /M_007 \n\n")));
      } else {
        QVERIFY(f.boxes.isEmpty());
      }
      // A missing database file is told by the setter that named it.
      errors.clear();
      f.pick->setListRecordSource(QStringLiteral("SELECT id, name FROM customers"));
      f.pick->setListDatabaseName(QStringLiteral("/nonexistent/folder/none.sqlite"));
      QCOMPARE(errors.count(), 1);
      QCOMPARE(errors.last().at(0).toInt(), 3024);
      QCOMPARE(errors.last().at(2).toString(), QStringLiteral("listDatabaseName"));
      QCOMPARE(f.boxes.size(), mode == GridPickWidget::MessageBox ? 1 : 0);
      // A setter's own error.
      errors.clear();
      f.pick->setBoundText(QVariant::fromValue(nullptr));  // Null
      QCOMPARE(errors.count(), 1);
      QCOMPARE(errors.last().at(0).toInt(), 94);
      QCOMPARE(errors.last().at(2).toString(), QStringLiteral("boundText"));
    }
  }

  // The desktop's list keys, when asked for: Tab in leaves the list closed, F4 and
  // Alt+Down toggle it, Escape closes it without choosing, Ctrl for a shortcut chooses
  // nothing. Off, the control's own keyboard holds (Ctrl chooses).
  void platformKeysWhenAskedFor() {
    gp::test::TempDatabase db(kSql);
    {
      LaidOut f;
      configure(f.pick, db);
      QVERIFY(!f.pick->platformKeys());
      f.show();
      f.key(Qt::Key_Tab);
      QVERIFY(f.pick->dropDown());
      f.key(Qt::Key_Control);
      QVERIFY(!f.pick->dropDown());  // Ctrl in the text box toggles the list
    }
    LaidOut f;
    configure(f.pick, db);
    f.pick->setPlatformKeys(true);
    f.pick->setBoundText(QStringLiteral("1"));
    f.show();
    QSignalSpy chosen(f.pick, &GridPickWidget::chosen);
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    QVERIFY(!f.pick->dropDown());
    QVERIFY(f.pick->dropDownAuto());  // the setting itself stays
    f.key(Qt::Key_F4);
    QVERIFY(f.pick->dropDown());
    f.key(Qt::Key_F4);
    QVERIFY(!f.pick->dropDown());
    f.key(Qt::Key_Down, Qt::AltModifier);
    QVERIFY(f.pick->dropDown());
    f.pick->selectAll();
    f.type("ugo");
    QCOMPARE(f.pick->currentRow(), 8);
    f.key(Qt::Key_Escape);
    QVERIFY(!f.pick->dropDown());
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(f.pick->boundText().toString(), QStringLiteral("1"));
    // In the list too: Escape closes it and the focus goes back to the text box.
    f.key(Qt::Key_F4);
    f.key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(gp::qt::listViewOf(f.pick)));
    f.key(Qt::Key_Escape);
    QVERIFY(!f.pick->dropDown());
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    // Ctrl, alone or for Ctrl+C, neither toggles nor chooses.
    f.key(Qt::Key_F4);
    const QString before = f.pick->boundText().toString();
    f.key(Qt::Key_C, Qt::ControlModifier);
    f.key(Qt::Key_Control);
    QVERIFY(f.pick->dropDown());
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(f.pick->boundText().toString(), before);
    f.key(Qt::Key_Return);  // Enter still chooses
    QCOMPARE(chosen.count(), 1);
  }

  // The widget's palette (a dark theme), font, style sheet, enabled state and layout
  // direction show, unless the control's own colours were set; the drop button is the
  // style's arrow; a column without a caption is headed by its field's name.
  void followsThePaletteFontStyleAndDirection() {
    gp::test::TempDatabase db(kSql);
    LaidOut f;
    configure(f.pick, db);
    f.show();
    QLineEdit* box = gp::qt::textBoxOf(f.pick);
    QTableView* view = gp::qt::listViewOf(f.pick);
    auto cellColour = [&](int row) {
      QCoreApplication::processEvents();
      const QRect r = view->visualRect(view->model()->index(row, 0));
      return QColor(view->viewport()->grab().toImage().pixel(r.left() + 1, r.center().y()));
    };

    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("name"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("city"));

    // The drop button is the style's combo arrow: as a tool button with a down arrow.
    QToolButton* button = gp::qt::dropButtonOf(f.pick);
    QToolButton reference(&f.window);
    reference.setArrowType(Qt::DownArrow);
    reference.setGeometry(QRect(QPoint(0, 0), button->size()));
    reference.show();
    QCoreApplication::processEvents();
    QVERIFY(nearlyEqual(button->grab().toImage(), reference.grab().toImage()));

    // Disabled, it looks disabled, and the control knows.
    f.pick->setEnabled(false);
    QCOMPARE(f.pick->control().getEnabled(), gp::False);
    QCOMPARE(box->palette().currentColorGroup(), QPalette::Disabled);
    QVERIFY(box->palette().color(QPalette::Disabled, QPalette::Text) !=
            box->palette().color(QPalette::Active, QPalette::Text));
    f.pick->setEnabled(true);
    QCOMPARE(f.pick->control().getEnabled(), gp::True);

    // A dark palette.
    QPalette dark = f.window.palette();
    for (auto g : {QPalette::Active, QPalette::Inactive}) {
      dark.setColor(g, QPalette::Base, QColor(30, 30, 30));
      dark.setColor(g, QPalette::Text, QColor(240, 240, 240));
      dark.setColor(g, QPalette::Window, QColor(50, 50, 50));
      dark.setColor(g, QPalette::Button, QColor(60, 60, 60));
    }
    f.window.setPalette(dark);
    f.pick->showPopup();
    QCoreApplication::processEvents();
    QCOMPARE(box->palette().color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(cellColour(6), QColor(30, 30, 30));
    // The control's own colour wins (0x0000FF: red).
    f.pick->control().letListBackColor(0x0000FF);
    f.pick->sync();
    QCOMPARE(cellColour(6), QColor(255, 0, 0));
    f.pick->control().letListBackColor(0x80000005);  // the window background again
    f.pick->sync();
    QCOMPARE(cellColour(6), QColor(30, 30, 30));

    // A style sheet's background reaches the cells.
    f.window.setStyleSheet(QStringLiteral("QTableView { background-color: rgb(0, 128, 0); }"));
    f.pick->sync();
    QCOMPARE(cellColour(6), QColor(0, 128, 0));
    f.window.setStyleSheet(QString());

    // The widget's font: the text box, the list and the size hint follow it.
    QFont big = f.pick->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    const int before = f.pick->sizeHint().height();
    f.pick->setFont(big);
    QCoreApplication::processEvents();
    QCOMPARE(box->font().pointSizeF(), big.pointSizeF());
    QCOMPARE(view->font().pointSizeF(), big.pointSizeF());
    QVERIFY(f.pick->sizeHint().height() > before);
    QCOMPARE(f.pick->height(), f.pick->sizeHint().height());
    f.pick->hidePopup();

    // Right to left: the button on the left, the list's right edge under the widget's.
    f.window.setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    QVERIFY(button->geometry().right() < box->geometry().left());
    QCOMPARE(button->geometry().left(), 0);
    f.pick->showPopup();
    QCoreApplication::processEvents();
    QVERIFY(listShown(f.pick));
    QCOMPARE(listFrame(f.pick)->geometry().right(), f.pick->mapTo(&f.window, QPoint(f.pick->width() - 1, 0)).x());
    f.pick->hidePopup();
    f.window.setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::processEvents();

  }

  // Rows the application holds, in a QStandardItemModel: the header names the fields;
  // search, lookup and choice work on them; a change of the model shows in the list.
  void aStandardItemModelAsTheSource() {
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("code"), QStringLiteral("country")});
    auto add = [&](const QString& code, const QString& country) {
      model.appendRow({new QStandardItem(code), new QStandardItem(country)});
    };
    add(QStringLiteral("AT"), QStringLiteral("Austria"));
    add(QStringLiteral("BE"), QStringLiteral("Belgium"));
    add(QStringLiteral("DE"), QStringLiteral("Germany"));
    add(QStringLiteral("IT"), QStringLiteral("Italy"));
    LaidOut f;
    f.pick->setBoundField(QStringLiteral("code"));
    f.pick->setListSearchField(QStringLiteral("country"));
    f.pick->setModel(&model);
    QCOMPARE(f.pick->model(), &model);
    f.show();
    f.pick->setBoundText(QStringLiteral("DE"));
    QCOMPARE(f.pick->text(), QStringLiteral("Germany"));
    QCOMPARE(f.pick->currentData(1).toString(), QStringLiteral("Germany"));
    f.key(Qt::Key_Tab);
    f.type("it");
    QCOMPARE(f.pick->currentRow(), 3);
    f.key(Qt::Key_Return);
    QCOMPARE(f.pick->boundText().toString(), QStringLiteral("IT"));
    QTableView* view = gp::qt::listViewOf(f.pick);
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("country"));

    // A new row, and a reset: the list follows, the bound value stays.
    add(QStringLiteral("FR"), QStringLiteral("France"));
    QCoreApplication::processEvents();
    QCOMPARE(f.pick->control().DBGrid1.rowCount(), 5);
    QCOMPARE(f.pick->boundText().toString(), QStringLiteral("IT"));
    f.pick->setBoundText(QStringLiteral("FR"));
    QCOMPARE(f.pick->text(), QStringLiteral("France"));
    // The model gone, the list is the record source's again (none).
    f.pick->setModel(nullptr);
    QCOMPARE(f.pick->model(), nullptr);
    QCOMPARE(f.pick->control().DBGrid1.rowCount(), 0);
  }

  // A QSqlQueryModel on a SQLite file through Qt's own driver; its rows come in parts.
  void aSqlQueryModelAsTheSource() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
      QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    gp::test::TempDatabase db(R"sql(
      CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, price REAL);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
      INSERT INTO items SELECT i, printf('Item %04d', i), i * 1.5 FROM n;
    )sql");
    {
      QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("items"));
      conn.setDatabaseName(QString::fromStdString(db.path().string()));
      QVERIFY(conn.open());
      QSqlQueryModel model;
      model.setQuery(QStringLiteral("SELECT id, name, price FROM items ORDER BY name"), conn);
      QVERIFY(model.canFetchMore());  // the driver gives its rows in parts
      LaidOut f;
      f.pick->setBoundField(QStringLiteral("id"));
      f.pick->setListSearchField(QStringLiteral("name"));
      f.pick->setColsField(QStringLiteral("name;price"));
      f.pick->setModel(&model);
      f.show();
      QCOMPARE(f.pick->control().DBGrid1.rowCount(), 1000);
      f.pick->setBoundText(QStringLiteral("700"));
      QCOMPARE(f.pick->text(), QStringLiteral("Item 0700"));
      QCOMPARE(f.pick->currentData(2).toDouble(), 1050.0);
      f.key(Qt::Key_Tab);
      f.pick->selectAll();
      f.type("item 09");
      QCOMPARE(f.pick->text(), QStringLiteral("item 09"));
      QCOMPARE(f.pick->currentRow(), 899);
      f.key(Qt::Key_Return);
      QCOMPARE(f.pick->boundText().toString(), QStringLiteral("900"));
      // A new query resets the model: the list reads it again.
      model.setQuery(QStringLiteral("SELECT id, name, price FROM items WHERE id <= 10 ORDER BY name"), conn);
      QCoreApplication::processEvents();
      QCOMPARE(f.pick->control().DBGrid1.rowCount(), 10);
      f.pick->setModel(nullptr);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("items"));
  }
};

QTEST_MAIN(GridPickWidgetApiTest)
#include "gridpick_widget_api_test.moc"
