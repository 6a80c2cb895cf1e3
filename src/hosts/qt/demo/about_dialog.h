// The About property page shown as a dialog: the page model of a build (labels, colours,
// fonts, picture, in twips) drawn as it describes, above an OK button, as a host's
// property dialog frames a page. The page reads and changes nothing.
#pragma once
#include <QDialog>
#include <QWidget>

#include "control/aboutpage.h"

namespace gp::demo {

// The page itself, drawn from its model at the screen's twips per pixel.
class AboutPageWidget : public QWidget {
 public:
  AboutPageWidget(gp::AboutPage page, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const gp::AboutPage& page() const { return page_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  gp::AboutPage page_;
};

class AboutDialog : public QDialog {
 public:
  AboutDialog(gp::Build build, QWidget* parent = nullptr);
  AboutPageWidget* pageWidget() const { return page_; }

 private:
  AboutPageWidget* page_;
};

}  // namespace gp::demo
