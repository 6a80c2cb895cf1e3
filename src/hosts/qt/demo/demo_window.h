// The demo form: a window with pickers over the sample database (customers by name with
// a numeric bound key, countries whose bound value is their text, products with prices
// as currency, and on request a generated list of a million rows), the bound value of
// each, a live log of the controls' events and notices, saving the form to a form file
// and loading it back, the regional settings the lists are formatted under, and the
// About page. The pickers stand on a panel of their own, their container.
#pragma once
#include <QMainWindow>

#include "hosts/qt/demo/source_dialog.h"
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "control/gridpick.h"
#include "hosts/qt/gridpick_widget.h"
#include "formfile/store_file.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QAction;
class QPushButton;

namespace gp::demo {

struct PickerSetup;

struct DemoOptions {
  bool million = false;          // add the generated list of a million rows at start
  int millionRows = 1000000;
  std::string locale;            // regional settings by name; empty: from the environment
  std::filesystem::path folder;  // where the databases are kept; empty: dataFolder()
};

class DemoWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit DemoWindow(DemoOptions options, QWidget* parent = nullptr);
  ~DemoWindow() override;

  // The panel the pickers stand on (their container).
  QWidget* form() const { return form_; }
  gp::qt::GridPickWidget* picker(const QString& name) const;
  QStringList pickerNames() const;
  QLabel* boundLabel(const QString& name) const;
  QPlainTextEdit* log() const { return log_; }
  std::filesystem::path sampleDatabasePath() const { return samplePath_; }
  // Empty when the databases are ready, else what went wrong.
  QString problem() const { return problem_; }

  // The form's pickers into a form file, and a form file's pickers in their place. A
  // file that cannot be read or is damaged changes nothing. False with a message on
  // failure.
  bool saveForm(const std::filesystem::path& path, QString* error);
  bool loadForm(const std::filesystem::path& path, QString* error);
  // Adds the picker over the generated list (made on first use).
  bool addMillionList(QString* error);
  // Adds the picker named Source, or gives it a new list source, once the source has
  // opened on a control of its own: a source that does not open changes nothing and
  // is told in `error`. The picker's text and bound value start empty over a new list.
  bool setListSource(const ListSource& source, QString* error = nullptr);
  void setRegionalSettings(const QString& name);
  void showAbout();

  // Types `text` into a picker through its focused text box, as the user would; the
  // list drops down with the focus.
  void typeInto(const QString& picker, const QString& text);

 private:
  struct Picker {
    QString name;
    QLabel* caption = nullptr;
    gp::qt::GridPickWidget* widget = nullptr;
    QLabel* bound = nullptr;
  };
  void buildUi();
  void addSamplePickers();
  Picker& addPicker(const QString& name, gp::Build build);
  void configure(Picker& p, const PickerSetup& s, const std::filesystem::path& db);
  void place(Picker& p, int row);
  void connectPicker(Picker& p);
  void removePickers();
  void updateBound(Picker& p);
  void logLine(const QString& who, const QString& line);
  void chooseSaveFile();
  void chooseLoadFile();
  void addMillionInteractively();
  void chooseListSource();
  // The source (one that opens) into the picker named Source.
  void applyListSource(const ListSource& source);
  // "A million rows" is offered while the form has no such list and none is being made.
  void updateMillionCommands();
  QString shownPath(const std::filesystem::path& p) const;

  DemoOptions options_;
  ListSource lastSource_;               // what the source dialog showed last
  gp::Locale locale_;
  std::filesystem::path folder_;
  std::filesystem::path samplePath_;
  QString problem_;
  QWidget* form_ = nullptr;
  QFormLayout* boundLayout_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QCheckBox* showMoves_ = nullptr;
  QComboBox* regional_ = nullptr;
  QLabel* databaseLabel_ = nullptr;    // the status bar's lasting part: the sample's path
  QPushButton* millionButton_ = nullptr;
  QAction* millionAction_ = nullptr;
  bool makingMillion_ = false;         // addMillionInteractively is under way
  bool followLog_ = true;              // the log shows its last line; the user scrolling up clears it
  bool appending_ = false;             // logLine's own scrolling, not the user's
  QString lastFolder_;                 // where the save and load dialogs open next
  std::vector<Picker> pickers_;
};

}  // namespace gp::demo
