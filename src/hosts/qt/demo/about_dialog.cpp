// Drawing the About page model: the page's colour (or the dialog's own when the build
// has none), each label in its font, colour and alignment, transparent or on its own
// background, and the picture box sized to its picture.
#include "hosts/qt/demo/about_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "hosts/qt/qt_convert.h"

namespace gp::demo {

using gp::qt::pixelRect;
using gp::qt::toQ;
using gp::qt::toQColor;

AboutPageWidget::AboutPageWidget(gp::AboutPage page, QWidget* parent)
    : QWidget(parent), page_(std::move(page)) {
  setFixedSize(sizeHint());
}

QSize AboutPageWidget::sizeHint() const {
  const double tpp = gp::qt::twipsPerPixel(this);
  return pixelRect(0, 0, page_.width, page_.height, tpp).size();
}

void AboutPageWidget::paintEvent(QPaintEvent*) {
  const double tpp = gp::qt::twipsPerPixel(this);
  QPainter p(this);
  p.fillRect(rect(), page_.backColor ? toQColor(*page_.backColor) : palette().color(QPalette::Window));
  for (const gp::AboutLabel& l : page_.labels) {
    const QRect r = pixelRect(l.left, l.top, l.width, l.height, tpp);
    if (!l.transparent) p.fillRect(r, toQColor(l.backColor));
    QFont f(toQ(l.font.name));
    f.setPointSizeF(l.font.size);
    f.setBold(l.font.bold);
    // Where the design font is missing its substitute runs wider: the line is made to
    // fit its label rather than wrap out of it.
    const QString text = toQ(l.text);
    for (int i = 0; i < 8 && QFontMetricsF(f).horizontalAdvance(text) > r.width(); ++i)
      f.setPointSizeF(f.pointSizeF() * 0.92);
    p.setFont(f);
    p.setPen(toQColor(l.foreColor));
    const int align = l.alignment == gp::LabelAlignment::Centre  ? Qt::AlignHCenter
                      : l.alignment == gp::LabelAlignment::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    p.save();
    p.setClipRect(r);
    p.drawText(r, align | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
  }
  if (page_.picture.picture) {
    const QImage img = gp::qt::toQImage(*page_.picture.picture);
    const QRect box = pixelRect(page_.picture.left, page_.picture.top, page_.picture.width,
                                page_.picture.height, tpp);
    p.drawImage(box.topLeft(), img);
  }
}

AboutDialog::AboutDialog(gp::Build build, QWidget* parent) : QDialog(parent) {
  const gp::AboutPage model = gp::aboutPage(build);
  setWindowTitle(toQ(model.caption));
  auto* layout = new QVBoxLayout(this);
  page_ = new AboutPageWidget(model, this);
  layout->addWidget(page_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace gp::demo
