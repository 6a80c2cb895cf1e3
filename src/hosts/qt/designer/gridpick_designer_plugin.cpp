// A new GridPick on a form is a new instance (the widget's constructor) sized by its
// layout from its size hint; the form then applies its geometry and properties through
// the widget's setters, in any order.
#include "hosts/qt/designer/gridpick_designer_plugin.h"

#include <QIcon>
#include <QMetaProperty>
#include <QPixmap>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/qt_convert.h"
#include "platform/font.h"

namespace gp::qt {

GridPickDesignerPlugin::GridPickDesignerPlugin(QObject* parent) : QObject(parent) {}

QString GridPickDesignerPlugin::name() const { return QStringLiteral("gp::qt::GridPickWidget"); }
QString GridPickDesignerPlugin::group() const { return QStringLiteral("Input Widgets"); }
QString GridPickDesignerPlugin::toolTip() const {
  return QStringLiteral("GridPick: a text box with a drop-down list of a database's rows");
}
QString GridPickDesignerPlugin::whatsThis() const {
  return QStringLiteral(
      "Shows a list of rows from a database below a text box. Typing searches the list; "
      "choosing a row makes its bound field the control's bound value (boundText).");
}
// As an application includes the installed header.
QString GridPickDesignerPlugin::includeFile() const { return QStringLiteral("gridpick/hosts/qt/gridpick_widget.h"); }
QIcon GridPickDesignerPlugin::icon() const {
  return QIcon(QPixmap::fromImage(toQImage(*gp::toolboxPicture())));
}
bool GridPickDesignerPlugin::isContainer() const { return false; }

QWidget* GridPickDesignerPlugin::createWidget(QWidget* parent) { return new GridPickWidget(parent); }

// No text property is translatable: they name fields, queries and files, and a value
// the user chose. Designer then writes them notr="true", and uic sets them once in
// setupUi() instead of again in every retranslateUi() (a language change would reopen
// the list and replace the user's value). A multi-line editor for the record source.
QString GridPickDesignerPlugin::domXml() const {
  QString specs;
  const QMetaObject& mo = GridPickWidget::staticMetaObject;
  for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
    const QMetaProperty p = mo.property(i);
    if (p.metaType().id() != QMetaType::QString || !p.isWritable()) continue;
    const bool multi = qstrcmp(p.name(), "listRecordSource") == 0 || qstrcmp(p.name(), "connect") == 0;
    specs += QStringLiteral("    <stringpropertyspecification name=\"%1\" notr=\"true\" type=\"%2\"/>\n")
                 .arg(QLatin1String(p.name()), multi ? QStringLiteral("multiline") : QStringLiteral("singleline"));
  }
  return QStringLiteral(
             "<ui language=\"c++\">\n"
             " <widget class=\"gp::qt::GridPickWidget\" name=\"gridPick\"/>\n"
             " <customwidgets>\n"
             "  <customwidget>\n"
             "   <class>gp::qt::GridPickWidget</class>\n"
             "   <propertyspecifications>\n") +
         specs +
         QStringLiteral(
             "   </propertyspecifications>\n"
             "  </customwidget>\n"
             " </customwidgets>\n"
             "</ui>\n");
}

bool GridPickDesignerPlugin::isInitialized() const { return initialized_; }
void GridPickDesignerPlugin::initialize(QDesignerFormEditorInterface*) { initialized_ = true; }

}  // namespace gp::qt
