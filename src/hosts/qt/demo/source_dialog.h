// The list source dialog of the demo: where a picker's list comes from, either a
// database file or a connection string (Connect "ODBC;..." for a database server), the
// record source, and the bound and search fields. The password has a field of its own
// that never shows what is typed; it joins the connection string only when the picker
// is configured.
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

namespace gp::demo {

struct ListSource {
  QString connect;       // as typed, without the password
  QString password;      // the PWD of an ODBC connection; empty: none
  QString databaseName;  // a database file, for an empty Connect
  QString recordSource;
  QString boundField;
  QString searchField;
  // Connect with the password added as PWD={...} (braces doubled), when there is one.
  QString connectWithPassword() const;
};

class SourceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SourceDialog(const ListSource& start, QWidget* parent = nullptr);
  ListSource source() const;

 private:
  QLineEdit* connect_;
  QLineEdit* password_;
  QLineEdit* database_;
  QLineEdit* recordSource_;
  QLineEdit* bound_;
  QLineEdit* search_;
};

}  // namespace gp::demo
