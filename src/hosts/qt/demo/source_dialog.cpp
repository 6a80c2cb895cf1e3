/*
 * Collects a list source from the user and tries it out before anyone uses it. On OK, accept()
 * reads the fields through source() and hands them to problemOpening(), which sets them on a
 * throwaway control and looks at what came of it. An empty answer closes the dialog; any other
 * text is shown in it and the user can correct the fields and try again. The password stays apart
 * from the connection string until connectWithPassword() joins them for the control.
 */
#include "hosts/qt/demo/source_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "hosts/headless/headless_host.h"
#include "hosts/qt/qt_convert.h"

namespace gp::demo {

using gp::qt::fromQ;
using gp::qt::toQ;

// Returns the first problem met: no record source, then a message box from the control, then a
// list that is not there, then a missing field. The form is a local, so the trial control goes
// with it on every return.
QString problemOpening(const ListSource& source) {
  if (source.recordSource.isEmpty()) return QObject::tr("Give a record source: a table name or one SELECT statement.");
  gp::headless::Form form;
  gp::GridPick& g = form.add(gp::Build::V196).control();
  // Leaves in the trace only what the settings below cause, so a message box found there concerns
  // this source.
  form.clearTrace();
  // As the picker gets them: the record source last, so the list opens once.
  g.letConnect(fromQ(source.connectWithPassword()));
  g.letListDataBaseName(fromQ(source.databaseName));
  g.letBoundField(gp::Variant(fromQ(source.boundField)));
  g.letListSearchField(gp::Variant(fromQ(source.searchField)));
  g.letListRecordSource(fromQ(source.recordSource));
  for (const auto& e : form.trace)
    if (e.kind == gp::headless::TraceEntry::Kind::MessageBox) return toQ(e.text);
  const std::shared_ptr<gp::Recordset> list = g.getListRecordset();
  if (!list || g.diagnostics().listUnavailable) {
    // The control says nothing of a missing file; the user must hear of it here.
    const bool file = !source.connect.toUpper().startsWith(QLatin1String("ODBC;"));
    // Going through UTF-16 keeps file names outside ASCII intact.
    if (file && !std::filesystem::exists(std::filesystem::path(source.databaseName.toStdU16String())))
      return QObject::tr("The database file %1 does not exist.").arg(source.databaseName);
    return QObject::tr("The list could not be opened.");
  }
  // A field the list lacks is no error of the control's (it takes the first field).
  for (const QString& name : {source.boundField, source.searchField}) {
    // An empty name is not looked up, nor is one that reads as a number, such as "1". Numbers are
    // read by en-US rules whatever regional settings the demo uses.
    if (name.isEmpty() || gp::Variant(fromQ(name)).isNumeric(gp::Locale::enUS())) continue;
    bool found = false;
    gp::Fields fields = list->fields();
    for (int i = 0; i < fields.count() && !found; ++i) found = fields.item(i)->name() == fromQ(name);
    if (!found) return QObject::tr("The list has no field named %1.").arg(name);
  }
  return QString();
}

// Connect "ODBC;DSN=shop" with password "a}b" gives "ODBC;DSN=shop;PWD={a}}b}".
QString ListSource::connectWithPassword() const {
  if (password.isEmpty()) return connect;
  QString braced = password;
  // Within braces a semicolon is plain text, but a single closing brace would end the value early,
  // so it is doubled.
  braced.replace(QLatin1Char('}'), QLatin1String("}}"));
  QString c = connect.trimmed();
  if (!c.endsWith(QLatin1Char(';'))) c += QLatin1Char(';');
  return c + QLatin1String("PWD={") + braced + QLatin1Char('}');
}

SourceDialog::SourceDialog(const ListSource& start, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("List source"));
  auto* layout = new QVBoxLayout(this);
  auto* help = new QLabel(tr("Leave Connect empty to read a database file, or give an ODBC connection string, "
                             "for example ODBC;DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5432;"
                             "DATABASE=shop;UID=clerk"),
                          this);
  help->setWordWrap(true);
  layout->addWidget(help);
  auto* form = new QFormLayout;
  connect_ = new QLineEdit(start.connect, this);
  connect_->setPlaceholderText(QStringLiteral("ODBC;DSN=name;UID=user"));
  password_ = new QLineEdit(start.password, this);
  password_->setEchoMode(QLineEdit::Password);
  database_ = new QLineEdit(start.databaseName, this);
  recordSource_ = new QLineEdit(start.recordSource, this);
  recordSource_->setPlaceholderText(tr("a table name, or one SELECT statement"));
  bound_ = new QLineEdit(start.boundField, this);
  search_ = new QLineEdit(start.searchField, this);
  form->addRow(tr("Connect:"), connect_);
  form->addRow(tr("Password:"), password_);
  // A SQLite, Jet (.mdb) or ACE (.accdb) file: the engine goes by the file's content.
  auto* databaseRow = new QHBoxLayout;
  databaseRow->addWidget(database_, 1);
  auto* browse = new QPushButton(tr("Browse..."), this);
  // Push buttons in a dialog are auto-default, so without this Enter in a text field could press
  // Browse instead of OK.
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getOpenFileName(this, tr("Database file"), database_->text(),
                                                   tr("Databases (*.sqlite *.sqlite3 *.db *.mdb *.accdb);;"
                                                      "All files (*)"));
    // Cancelling the file dialog gives an empty string, and the path already typed then stays.
    if (!p.isEmpty()) database_->setText(p);
  });
  databaseRow->addWidget(browse);
  form->addRow(tr("Database file:"), databaseRow);
  form->addRow(tr("Record source:"), recordSource_);
  form->addRow(tr("Bound field:"), bound_);
  form->addRow(tr("Search field:"), search_);
  layout->addLayout(form);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  // The message can contain what the user typed, and a "<" in it must not be taken for markup.
  problem_->setTextFormat(Qt::PlainText);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problem_->hide();
  layout->addWidget(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept is virtual, so this reaches SourceDialog::accept() and its check, although the base
  // class is named.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(560);
}

// The values must follow the order of ListSource's fields, as they are assigned by position. The
// password is not trimmed, since spaces may belong to it.
ListSource SourceDialog::source() const {
  return {connect_->text().trimmed(), password_->text(), database_->text().trimmed(),
          recordSource_->text().trimmed(), bound_->text().trimmed(), search_->text().trimmed()};
}

void SourceDialog::accept() {
  // Opening the list blocks the window until it is done. Override cursors stack, so each set needs
  // its restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString problem = problemOpening(source());
  QApplication::restoreOverrideCursor();
  if (problem.isEmpty()) {
    // The base class call is what closes the dialog with the accepted result; an unqualified
    // accept() would call itself.
    QDialog::accept();
    return;
  }
  // Replaces the text of an earlier failed try.
  problem_->setText(problem);
  problem_->show();
}

}  // namespace gp::demo
