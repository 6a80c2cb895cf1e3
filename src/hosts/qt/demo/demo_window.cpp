// The demo form's window: building the pickers over the sample database, the side panel
// with bound values and the event log, form files, regional settings, the generated
// list and the About page.
#include "hosts/qt/demo/demo_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QStatusBar>
#include <QVBoxLayout>

#include "hosts/qt/demo/about_dialog.h"
#include "hosts/qt/demo/sample_data.h"
#include "hosts/qt/demo/source_dialog.h"
#include "hosts/qt/qt_convert.h"

namespace gp::demo {

using gp::qt::fromQ;
using gp::qt::GridPickWidget;
using gp::qt::toQ;

namespace {
// The form the pickers stand on, in pixels (15 twips each at 96 DPI).
constexpr int kFormWidth = 620, kFormHeight = 440;
constexpr double kPickerLeft = 1800, kFirstTop = 420, kRowStep = 780;
}  // namespace

struct PickerSetup {
  const char16_t* source;
  const char16_t* bound;
  const char16_t* search;
  const char16_t* fields;
  const char16_t* captions;
  const char16_t* sizes;
  const char16_t* formats;
  const char16_t* alignments;
  int16_t onListOnly;
  double width;
};

DemoWindow::DemoWindow(DemoOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
  if (auto loc = options_.locale.empty() ? std::nullopt : gp::Locale::byName(options_.locale)) locale_ = *loc;
  else locale_ = gp::Locale::fromEnvironment();
  setWindowTitle(tr("GridPick demo"));
  buildUi();

  const std::string sql = sampleSql();
  if (sql.empty()) {
    problem_ = tr("This build holds no sample SQL (data/sample.sql).");
  } else {
    try {
      folder_ = options_.folder.empty() ? dataFolder() : options_.folder;
      samplePath_ = sampleDatabase(folder_, sql);
    } catch (const gp::Error& e) {
      problem_ = tr("The sample database could not be made: %1").arg(toQ(e.description()));
    }
  }
  lastFolder_ = QString::fromStdString(folder_.string());
  if (problem_.isEmpty()) {
    addSamplePickers();
    // A lasting part of the status bar, so passing messages do not take the path away.
    databaseLabel_->setText(tr("Sample database: %1").arg(shownPath(samplePath_)));
  } else {
    databaseLabel_->setText(problem_);
    logLine(tr("demo"), problem_);
  }
  if (options_.million && problem_.isEmpty()) {
    QString error;
    if (!addMillionList(&error)) logLine(tr("demo"), error);
  }
  updateMillionCommands();
}

QString DemoWindow::shownPath(const std::filesystem::path& p) const {
  QString shown = QString::fromStdString(p.string());
  const QString home = QDir::homePath();
  if (!home.isEmpty() && home != QLatin1String("/") && shown.startsWith(home + QLatin1Char('/')))
    shown = QLatin1Char('~') + shown.mid(home.size());
  return shown;
}

DemoWindow::~DemoWindow() {
  // The pickers go before the panel's other children they are connected to.
  removePickers();
}

void DemoWindow::buildUi() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);

  auto* left = new QVBoxLayout;
  auto* heading = new QLabel(tr("Type into a picker, or open its list with the button, the "
                                "arrow keys or the mouse."), central);
  heading->setWordWrap(true);
  left->addWidget(heading);
  auto* frame = new QFrame(central);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFixedSize(kFormWidth, kFormHeight);
  form_ = frame;
  left->addWidget(form_);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(tr("Save form..."), central);
  auto* load = new QPushButton(tr("Load form..."), central);
  auto* million = new QPushButton(tr("A million rows"), central);
  millionButton_ = million;
  auto* about = new QPushButton(tr("About..."), central);
  for (auto* b : {save, load, million, about}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(save, &QPushButton::clicked, this, &DemoWindow::chooseSaveFile);
  connect(load, &QPushButton::clicked, this, &DemoWindow::chooseLoadFile);
  connect(million, &QPushButton::clicked, this, &DemoWindow::addMillionInteractively);
  connect(about, &QPushButton::clicked, this, &DemoWindow::showAbout);
  left->addLayout(buttons);
  auto* regionalRow = new QHBoxLayout;
  regionalRow->addWidget(new QLabel(tr("Regional settings:"), central));
  regional_ = new QComboBox(central);
  regional_->addItems({QStringLiteral("en-US"), QStringLiteral("it-IT"), QStringLiteral("de-DE")});
  const int at = regional_->findText(QString::fromStdString(locale_.name));
  if (at >= 0) regional_->setCurrentIndex(at);
  connect(regional_, &QComboBox::currentTextChanged, this, &DemoWindow::setRegionalSettings);
  regionalRow->addWidget(regional_);
  regionalRow->addStretch();
  left->addLayout(regionalRow);
  left->addStretch();
  columns->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* boundBox = new QGroupBox(tr("Bound values (BoundText)"), central);
  boundLayout_ = new QFormLayout(boundBox);
  right->addWidget(boundBox);
  auto* logHead = new QHBoxLayout;
  logHead->addWidget(new QLabel(tr("Events and notices"), central));
  logHead->addStretch();
  showMoves_ = new QCheckBox(tr("Mouse moves"), central);
  logHead->addWidget(showMoves_);
  auto* clear = new QPushButton(tr("Clear"), central);
  clear->setAutoDefault(false);
  logHead->addWidget(clear);
  right->addLayout(logHead);
  log_ = new QPlainTextEdit(central);
  log_->setReadOnly(true);
  log_->setMaximumBlockCount(5000);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setMinimumWidth(380);
  log_->setFocusPolicy(Qt::ClickFocus);
  connect(clear, &QPushButton::clicked, log_, &QPlainTextEdit::clear);
  connect(log_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (!appending_) followLog_ = v >= log_->verticalScrollBar()->maximum();
  });
  right->addWidget(log_, 1);
  columns->addLayout(right, 1);
  setCentralWidget(central);
  databaseLabel_ = new QLabel(this);
  statusBar()->addPermanentWidget(databaseLabel_);

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Save form..."), QKeySequence::Save, this, &DemoWindow::chooseSaveFile);
  file->addAction(tr("&Load form..."), QKeySequence::Open, this, &DemoWindow::chooseLoadFile);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
  QMenu* list = menuBar()->addMenu(tr("&List"));
  millionAction_ = list->addAction(tr("A &million rows"), this, &DemoWindow::addMillionInteractively);
  list->addAction(tr("From a &source..."), this, &DemoWindow::chooseListSource);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&About GridPick..."), this, &DemoWindow::showAbout);
  // Shrunk below what its layouts need, the pickers' panel would cover the side panel
  // and the buttons would be cut: the word-wrapped heading keeps the main window from
  // taking the layouts' minimum on its own.
  central->setMinimumSize(columns->totalMinimumSize());
}

namespace {

// The sample's pickers: a numeric key bound and the name searched; a country whose
// bound value is the text itself; products with prices as currency. A column list that
// begins with a semicolon loses that one semicolon, so a list whose first item is empty
// starts with two.
const PickerSetup kSetups[] = {
    {u"SELECT CustomerID, Name, City, Country, Joined FROM Customers "
     u"ORDER BY Name IS NULL, Name COLLATE NOCASE, CustomerID",
     u"CustomerID", u"Name", u"Name;City;Country;Joined", u"Name;City;Country;Joined",
     u"2100;1500;1300;1300", u";;;;Medium Date", u"0;0;0;2", -1, 3300},
    {u"SELECT c.Country, (SELECT COUNT(*) FROM Customers u WHERE u.Country = c.Country) AS Customers "
     u"FROM Countries c ORDER BY c.Country",
     u"Country", u"Country", u"Country;Customers", u"Country;Customers", u"1900;1100", u";;#,##0", u"",
     0, 2600},
    {u"SELECT ProductID, Name, Price, Added FROM Products ORDER BY Name, ProductID", u"ProductID", u"Name",
     u"Name;Price;Added", u"Product;Price;Added", u"2000;1200;1300", u";;Currency;Short Date", u"", -1, 3000},
};

const PickerSetup kMillionSetup = {
    u"items", u"id", u"code", u"code;name;price", u"Code;Name;Price", u"1300;2000;1100", u";;;#,##0.00", u"",
    -1, 2600};

const char* const kSampleNames[] = {"Customer", "Country", "Product"};

}  // namespace

void DemoWindow::addSamplePickers() {
  for (size_t i = 0; i < std::size(kSetups); ++i) {
    Picker& p = addPicker(QString::fromLatin1(kSampleNames[i]), gp::Build::V196);
    place(p, int(i));
    p.widget->placeNew(kPickerLeft, kFirstTop + double(i) * kRowStep, kSetups[i].width);
    configure(p, kSetups[i], samplePath_);
    connectPicker(p);
    updateBound(p);
  }
}

DemoWindow::Picker& DemoWindow::addPicker(const QString& name, gp::Build build) {
  Picker p;
  p.name = name;
  p.caption = new QLabel(name + QLatin1Char(':'), form_);
  p.widget = new GridPickWidget(form_, build, locale_);
  p.widget->setObjectName(name);
  p.bound = new QLabel(form_);
  p.bound->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boundLayout_->addRow(name + QLatin1Char(':'), p.bound);
  pickers_.push_back(p);
  return pickers_.back();
}

void DemoWindow::place(Picker& p, int row) {
  const double tpp = gp::qt::twipsPerPixel(form_);
  const int top = int((kFirstTop + row * kRowStep) / tpp);
  p.caption->setGeometry(16, top, int(kPickerLeft / tpp) - 24, 20);
  p.caption->show();
  // The captions stay under the pickers, whose lists open over them.
  p.caption->lower();
}

void DemoWindow::configure(Picker& p, const PickerSetup& s, const std::filesystem::path& db) {
  gp::GridPick& g = p.widget->control();
  // The desktop's font rather than the control's design font, which Linux lacks.
  auto body = gp::qt::fromQFont(QApplication::font());
  auto head = body->clone();
  head->setBold(true);
  g.setFont(body->clone());
  g.setListBodyFont(body);
  g.setListHeadFont(head);
  g.letListHeight(2700);
  g.letOnListOnly(s.onListOnly);
  g.letBoundField(gp::Variant(s.bound));
  g.letListSearchField(gp::Variant(s.search));
  g.letColsField(s.fields);
  g.letColsCaption(s.captions);
  g.letColsSize(s.sizes);
  g.letColsFormat(s.formats);
  g.letColsAlignment(s.alignments);
  g.letListRecordSource(s.source);
  g.letListDataBaseName(fromQ(QString::fromStdString(db.string())));
  p.widget->sync();
}

void DemoWindow::connectPicker(Picker& p) {
  const QString name = p.name;
  GridPickWidget* w = p.widget;
  connect(w, &GridPickWidget::traceLine, this, [this, name](const QString& line) { logLine(name, line); });
  connect(w, &GridPickWidget::propertyNotice, this, [this, w](const QString& prop) {
    if (prop != QLatin1String("BoundText")) return;
    for (Picker& q : pickers_)
      if (q.widget == w) updateBound(q);
  });
}

void DemoWindow::updateBound(Picker& p) {
  const QString v = toQ(p.widget->control().getBoundText());
  p.bound->setText(v.isEmpty() ? tr("(empty)") : v);
}

void DemoWindow::removePickers() {
  for (Picker& p : pickers_) {
    delete p.widget;
    delete p.caption;
    if (boundLayout_) boundLayout_->removeRow(p.bound);  // deletes the label and its row
  }
  pickers_.clear();
}

// The log keeps showing its last line while the user has not scrolled up, also when the
// window's layout shrinks it (a new picker's bound value takes a row of the side panel).
void DemoWindow::logLine(const QString& who, const QString& line) {
  if (!showMoves_->isChecked() && line.startsWith(QLatin1String("event MouseMove"))) return;
  appending_ = true;
  log_->appendPlainText(who.leftJustified(9, QLatin1Char(' ')) + QLatin1Char(' ') + line);
  if (followLog_) log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  appending_ = false;
}

GridPickWidget* DemoWindow::picker(const QString& name) const {
  for (const Picker& p : pickers_)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.widget;
  return nullptr;
}

QStringList DemoWindow::pickerNames() const {
  QStringList out;
  for (const Picker& p : pickers_) out << p.name;
  return out;
}

QLabel* DemoWindow::boundLabel(const QString& name) const {
  for (const Picker& p : pickers_)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.bound;
  return nullptr;
}

// ---------------------------------------------------------------- form files

bool DemoWindow::saveForm(const std::filesystem::path& path, QString* error) {
  try {
    gp::FormFile form;
    for (Picker& p : pickers_) {
      gp::FormControl c;
      c.name = p.name.toStdString();
      gp::GridPick& g = p.widget->control();
      c.build = g.build();
      // The widget's place on the form (an open list never moves it).
      const double tpp = gp::qt::twipsPerPixel(p.widget);
      const QRect r = p.widget->geometry();
      c.left = r.x() * tpp;
      c.top = r.y() * tpp;
      c.width = r.width() * tpp;
      c.height = r.height() * tpp;
      g.WriteProperties(c.properties);
      form.controls.push_back(std::move(c));
    }
    gp::saveFormFile(path, form);
  } catch (const gp::Error& e) {
    if (error) *error = toQ(e.description());
    return false;
  }
  logLine(tr("demo"), tr("saved %1").arg(QString::fromStdString(path.string())));
  return true;
}

bool DemoWindow::loadForm(const std::filesystem::path& path, QString* error) {
  gp::FormFile file;
  try {
    file = gp::loadFormFile(path);
  } catch (const gp::Error& e) {
    // Nothing on the form changes for a file that cannot be read.
    if (error) *error = toQ(e.description());
    return false;
  }
  removePickers();
  int row = 0;
  for (gp::FormControl& c : file.controls) {
    Picker& p = addPicker(QString::fromStdString(c.name), c.build);
    place(p, row);
    connectPicker(p);
    p.widget->placeStored(c.properties, c.left.value_or(kPickerLeft),
                          c.top.value_or(kFirstTop + row * kRowStep), c.width.value_or(-1),
                          c.height.value_or(-1));
    updateBound(p);
    ++row;
  }
  logLine(tr("demo"), tr("loaded %1").arg(QString::fromStdString(path.string())));
  updateMillionCommands();
  return true;
}

// Both dialogs open where the user last saved or loaded a form (the cache folder at first).
void DemoWindow::chooseSaveFile() {
  const QString start = QDir(lastFolder_).filePath(QStringLiteral("form.json"));
  const QString path = QFileDialog::getSaveFileName(this, tr("Save form"), start, tr("Form files (*.json)"));
  if (path.isEmpty()) return;
  lastFolder_ = QFileInfo(path).absolutePath();
  QString error;
  if (!saveForm(path.toStdString(), &error)) QMessageBox::warning(this, tr("Save form"), error);
  else statusBar()->showMessage(tr("Saved the form to %1").arg(shownPath(path.toStdString())), 8000);
}

void DemoWindow::chooseLoadFile() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Load form"), lastFolder_, tr("Form files (*.json)"));
  if (path.isEmpty()) return;
  lastFolder_ = QFileInfo(path).absolutePath();
  QString error;
  if (!loadForm(path.toStdString(), &error)) QMessageBox::warning(this, tr("Load form"), error);
  else statusBar()->showMessage(tr("Loaded the form from %1").arg(shownPath(path.toStdString())), 8000);
}

// ---------------------------------------------------------------- the rest

bool DemoWindow::addMillionList(QString* error) {
  if (picker(QStringLiteral("Items"))) return true;
  std::filesystem::path db;
  try {
    db = generatedListDatabase(folder_, options_.millionRows);
  } catch (const gp::Error& e) {
    if (error) *error = toQ(e.description());
    return false;
  }
  Picker& p = addPicker(QStringLiteral("Items"), gp::Build::V196);
  const int row = int(pickers_.size()) - 1;
  place(p, row);
  p.widget->placeNew(kPickerLeft, kFirstTop + row * kRowStep, kMillionSetup.width);
  configure(p, kMillionSetup, db);
  connectPicker(p);
  updateBound(p);
  logLine(tr("demo"), tr("Items lists %1 rows").arg(p.widget->control().DBGrid1.rowCount()));
  updateMillionCommands();
  return true;
}

// The database is made on a thread of its own (it touches no control) while a busy
// progress dialog runs; the list then opens on the UI thread, as every control call must.
void DemoWindow::addMillionInteractively() {
  if (makingMillion_ || picker(QStringLiteral("Items"))) return;
  makingMillion_ = true;
  updateMillionCommands();
  const QString rows = QLocale().toString(options_.millionRows);
  QProgressDialog progress(tr("Making a database of %1 rows...").arg(rows), QString(), 0, 0, this);
  progress.setWindowTitle(tr("A million rows"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  const std::filesystem::path folder = folder_;
  const int count = options_.millionRows;
  QThread* maker = QThread::create([&error, folder, count] {
    try {
      generatedListDatabase(folder, count);
    } catch (const gp::Error& e) {
      error = toQ(e.description());
    } catch (const std::exception& e) {
      error = QString::fromLocal8Bit(e.what());
    }
  });
  QEventLoop wait;
  connect(maker, &QThread::finished, &wait, &QEventLoop::quit);
  maker->start();
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  maker->wait();
  delete maker;
  bool ok = error.isEmpty();
  if (ok) {
    progress.setLabelText(tr("Opening the list of %1 rows...").arg(rows));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ok = addMillionList(&error);  // the database is there now: only the opening is left
  }
  progress.close();
  QApplication::restoreOverrideCursor();
  makingMillion_ = false;
  updateMillionCommands();
  if (!ok) QMessageBox::warning(this, tr("A million rows"), error);
  else statusBar()->showMessage(tr("Items lists %1 rows").arg(rows), 8000);
}

void DemoWindow::updateMillionCommands() {
  const bool offered = problem_.isEmpty() && !makingMillion_ && !picker(QStringLiteral("Items"));
  if (millionButton_) millionButton_->setEnabled(offered);
  if (millionAction_) millionAction_->setEnabled(offered);
}

void DemoWindow::setRegionalSettings(const QString& name) {
  auto loc = gp::Locale::byName(name.toStdString());
  if (!loc) return;
  locale_ = *loc;
  for (Picker& p : pickers_) p.widget->setControlLocale(locale_);
  if (regional_->currentText() != name) regional_->setCurrentText(name);
}

void DemoWindow::showAbout() {
  AboutDialog dialog(gp::Build::V196, this);
  dialog.exec();
}

void DemoWindow::typeInto(const QString& name, const QString& text) {
  GridPickWidget* w = picker(name);
  if (!w) return;
  activateWindow();
  w->setFocus(Qt::OtherFocusReason);  // its text box, the focus proxy
  QCoreApplication::processEvents();
  for (QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    const int key = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode() : c.unicode();
    const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
    QCoreApplication::sendEvent(target, &press);
    target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
    QCoreApplication::sendEvent(target, &release);
  }
  QCoreApplication::processEvents();
}

// A picker named Source over the list the dialog names: a database file, or a server
// through an ODBC connection string. The dialog has tried the source on a control of
// its own, so a mistake never reaches the picker and its working list.
void DemoWindow::chooseListSource() {
  SourceDialog dialog(lastSource_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  lastSource_ = dialog.source();
  applyListSource(lastSource_);
}

bool DemoWindow::setListSource(const ListSource& source, QString* error) {
  const QString problem = problemOpening(source);
  if (!problem.isEmpty()) {
    if (error) *error = problem;
    return false;
  }
  applyListSource(source);
  return true;
}

// The record source is cleared first and set last, so that no half-given source is
// opened on the way.
void DemoWindow::applyListSource(const ListSource& source) {
  Picker* p = nullptr;
  for (Picker& q : pickers_)
    if (q.name == QLatin1String("Source")) p = &q;
  if (!p) {
    p = &addPicker(QStringLiteral("Source"), gp::Build::V196);
    const int row = int(pickers_.size()) - 1;
    place(*p, row);
    p->widget->placeNew(kPickerLeft, kFirstTop + row * kRowStep, 3000);
    connectPicker(*p);
  }
  gp::GridPick& g = p->widget->control();
  g.letListRecordSource(u"");
  g.letConnect(fromQ(source.connectWithPassword()));
  g.letListDataBaseName(fromQ(source.databaseName));
  g.letBoundField(gp::Variant(fromQ(source.boundField)));
  g.letListSearchField(gp::Variant(fromQ(source.searchField)));
  g.letColsField(u"");
  g.letListRecordSource(fromQ(source.recordSource));
  // The old text and value belong to the old list: over the new one the picker starts
  // empty, as a new one does.
  g.letBoundText(u"");
  g.letText(u"");
  p->widget->sync();
  updateBound(*p);
}

}  // namespace gp::demo
