// The list source dialog of the demo: where a picker's list comes from, either a
// database file or a connection string (Connect "ODBC;..." for a database server), the
// record source, and the bound and search fields. The password has a field of its own
// that never shows what is typed; it joins the connection string only when the picker
// is configured. OK first opens the list on a control of the dialog's own: a source
// that does not open is told in the dialog, which stays, and no picker is touched.
#pragma once
#include <QDialog>
#include <QString>

class QLabel;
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

// Opens the list the source names on a control of its own, on a form in memory that
// nobody sees, and closes it again. Empty when the list opens with the fields named;
// otherwise what is wrong, for the user: the control's own report, or what the
// control leaves unsaid (a database file that is not there, a field the list lacks).
QString problemOpening(const ListSource& source);

class SourceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SourceDialog(const ListSource& start, QWidget* parent = nullptr);
  ListSource source() const;
  // Closes the dialog only once the source opens; else shows why and stays.
  void accept() override;

 private:
  QLabel* problem_;
  QLineEdit* connect_;
  QLineEdit* password_;
  QLineEdit* database_;
  QLineEdit* recordSource_;
  QLineEdit* bound_;
  QLineEdit* search_;
};

}  // namespace gp::demo
