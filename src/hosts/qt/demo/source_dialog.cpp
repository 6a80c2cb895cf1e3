#include "hosts/qt/demo/source_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gp::demo {

QString ListSource::connectWithPassword() const {
  if (password.isEmpty()) return connect;
  QString braced = password;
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
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getOpenFileName(this, tr("Database file"), database_->text(),
                                                   tr("Databases (*.sqlite *.sqlite3 *.db *.mdb *.accdb);;"
                                                      "All files (*)"));
    if (!p.isEmpty()) database_->setText(p);
  });
  databaseRow->addWidget(browse);
  form->addRow(tr("Database file:"), databaseRow);
  form->addRow(tr("Record source:"), recordSource_);
  form->addRow(tr("Bound field:"), bound_);
  form->addRow(tr("Search field:"), search_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(560);
}

ListSource SourceDialog::source() const {
  return {connect_->text().trimmed(), password_->text(), database_->text().trimmed(),
          recordSource_->text().trimmed(), bound_->text().trimmed(), search_->text().trimmed()};
}

}  // namespace gp::demo
