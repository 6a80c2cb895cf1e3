// The control on a screen of two device pixels to a logical one (the test runs with
// QT_SCALE_FACTOR=2): twips map to logical pixels by the screen's logical DPI, so every
// part is twice as many device pixels as at 1x, and a drop button picture of the
// control's own is drawn pixel for pixel (each a 2 x 2 block, its edges one colour step from the button's face).
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

class HighDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void partsAreTwiceAsManyDevicePixelsAndThePictureStaysSharp() {
    gp::test::TempDatabase db(R"sql(
      CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);
      INSERT INTO t VALUES (1, 'Anna'), (2, 'Bruno'), (3, 'Carla');)sql");
    gp::test::PickerWindow f(&db,
                             {.searchField = nullptr, .colsField = u"name", .colsSize = u"1500",
                              .source = u"SELECT id, name FROM t"},
                             {.before = std::nullopt, .after = {}});
    auto* pick = f.pick;
    gp::GridPick& g = f.g();
    QVERIFY(f.show(gp::test::PickerWindow::Wait::Exposed));
    if (pick->devicePixelRatioF() != 2.0) QSKIP("run with QT_SCALE_FACTOR=2");

    // Twips to logical pixels at the screen's logical DPI (96: 15 twips a pixel).
    QCOMPARE(pick->twipsPerPixel(), 15.0);
    const QImage box = gp::qt::textBoxOf(pick)->grab().toImage();
    QCOMPARE(box.height(), int(g.Text2.placement.height / 15) * 2);
    QCOMPARE(box.width(), int(std::lround(g.Text2.placement.width / 15)) * 2);
    g.ListaApri();
    pick->sync();
    QCoreApplication::processEvents();
    const QImage list = gp::qt::listViewOf(pick)->grab().toImage();
    QCOMPARE(list.size(), gp::qt::listViewOf(pick)->size() * 2);
    QCOMPARE(gp::qt::listViewOf(pick)->horizontalHeader()->sectionSize(0), 100);  // 1500 twips

    // A picture of the control's own (the standard arrows are the style's): the
    // standard one without the tip of its upper arrow.
    auto own = std::make_shared<gp::Picture>(*gp::dropButtonPicture());
    bool cleared = false;
    for (int y = 0; y < own->height && !cleared; ++y)
      for (int x = 0; x < own->width; ++x)
        if (own->at(x, y) >> 24) {
          own->set(x, y, 0);
          cleared = true;
        }
    g.Command1.picture = own;
    pick->sync();
    QToolButton* button = gp::qt::dropButtonOf(pick);
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shot.size(), button->size() * 2);
    const QImage picture = gp::qt::toQImage(*g.Command1.picture);
    const QPoint at((button->width() - picture.width()) / 2, (button->height() - picture.height()) / 2);
    int blackBlocks = 0;
    for (int py = 0; py < picture.height(); ++py) {
      for (int px = 0; px < picture.width(); ++px) {
        if (qAlpha(picture.pixel(px, py)) != 255) continue;
        const int x = (at.x() + px) * 2, y = (at.y() + py) * 2;
        if (x < 2 || y < 2 || x + 1 >= shot.width() - 2 || y + 1 >= shot.height() - 2) continue;  // clipped
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            QCOMPARE(QColor(shot.pixel(x + dx, y + dy)), QColor(picture.pixel(px, py)));
        ++blackBlocks;
        // Beside an edge of the arrow, the next device pixel is the face, not a blend.
        if (px + 1 < picture.width() && qAlpha(picture.pixel(px + 1, py)) == 0) {
          const QColor next(shot.pixel(x + 2, y));
          const QColor face(shot.pixel(x + 3, y));
          QCOMPARE(next, face);
        }
      }
    }
    QVERIFY(blackBlocks > 20);
  }
};

QTEST_MAIN(HighDpiTest)
#include "high_dpi_test.moc"
