// gridpick-demo: the demo form. Without a display it says so and how to run it.
//   gridpick-demo [--million] [--rows N] [--locale NAME] [--screenshot FILE.png]
// --screenshot renders the form with the customer list dropped down into a PNG and exits
// (it runs offscreen too: QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/qt/demo/demo_window.h"

namespace {

// Reads only the environment, so it can run before any Qt object exists. Platform names are
// matched by prefix because Qt lets options follow the name, as in "offscreen:size=800x600". With
// QT_QPA_PLATFORM=xcb the answer still depends on the two display variables.
bool haveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  // Platforms that draw without a display server.
  if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0 || p.rfind("vnc", 0) == 0 ||
      p.rfind("linuxfb", 0) == 0 || p.rfind("eglfs", 0) == 0)
    return true;
  // A variable that is set but empty counts as not set.
  auto set = [](const char* v) { const char* s = std::getenv(v); return s && *s; };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void usage(std::FILE* to) {
  std::fputs("usage: gridpick-demo [--million] [--rows N] [--locale en-US|it-IT|de-DE] [--screenshot FILE.png]\n",
             to);
}

}  // namespace

// Arguments come first, so --help and bad options are answered without a display. Qt's own
// options, such as -platform, end in the usage text, since QApplication sees the arguments only
// after this loop. Exit codes: 2 for bad arguments or no display, 1 for a failed screenshot.
int main(int argc, char** argv) {
  gp::demo::DemoOptions options;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--million") {
      options.million = true;
    } else if (a == "--rows" && i + 1 < argc) {
      options.millionRows = std::atoi(argv[++i]);
      // atoi gives 0 for text such as "abc", which the lower bound then refuses.
      if (options.millionRows < 1 || options.millionRows > 10000000) {
        std::fputs("gridpick-demo: --rows takes a number from 1 to 10000000\n", stderr);
        return 2;
      }
    } else if (a == "--locale" && i + 1 < argc) {
      options.locale = argv[++i];
    } else if (a == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else {
      usage(stderr);
      return 2;
    }
  }
  // Must come before QApplication, which ends the process itself when its platform cannot start.
  if (!haveDisplay()) {
    std::fputs("gridpick-demo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "Run it on a desktop, or under a virtual display:\n"
               "  xvfb-run -a build/src/hosts/qt/gridpick-demo\n"
               "or render a picture without any display:\n"
               "  QT_QPA_PLATFORM=offscreen build/src/hosts/qt/gridpick-demo --screenshot shot.png\n"
               "(scripts/main.sh runs the command-line tour instead: build/apps/gridpick tour)\n",
               stderr);
    return 2;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("GridPick demo"));
  gp::demo::DemoWindow window(options);
  window.show();
  // A modal box would hold up a screenshot run, which reports the problem on stderr instead.
  if (!window.problem().isEmpty() && screenshot.empty())
    QMessageBox::warning(&window, QStringLiteral("GridPick demo"), window.problem());

  if (!screenshot.empty()) {
    int rc = 0;
    // Runs once app.exec() has started, since exit() does nothing before that. The captured
    // references stay valid because exec() returns within this block.
    QTimer::singleShot(0, &window, [&] {
      window.typeInto(QStringLiteral("Country"), QStringLiteral("Ho"));
      if (auto* p = window.picker(QStringLiteral("Country"))) {
        // A chosen country, so the bound values show something.
        p->control().letBoundText(u"Holmgard");
      }
      if (auto* p = window.picker(QStringLiteral("Product"))) p->control().letBoundText(u"42");
      // Customer is typed into last, so the focus and the open list are there when the picture is
      // taken.
      window.typeInto(QStringLiteral("Customer"), QStringLiteral("Ma"));
      // The pickers put off part of their redrawing to the event loop, so it must run before the
      // grab.
      QCoreApplication::processEvents();
      const QImage shot = window.grab().toImage();
      if (!window.problem().isEmpty() || shot.isNull() || !shot.save(QString::fromStdString(screenshot), "PNG")) {
        std::fprintf(stderr, "gridpick-demo: the screenshot could not be written to %s\n", screenshot.c_str());
        rc = 1;
      }
      QApplication::exit(rc);
    });
    return app.exec() == 0 ? rc : 1;
  }
  return app.exec();
}
