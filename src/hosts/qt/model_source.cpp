// A QAbstractItemModel as the list's source: the model's columns are the fields (named
// by its horizontal header), its rows the records, read into the control's snapshot
// through the core's row source (data/row_source.h) so that the search, the lookup of
// the bound value and the events work as over a database. A model that fetches its rows
// in parts (a QSqlQueryModel) is made to fetch them all first.
//
// The model's changes (a reset, a new layout, rows or columns inserted, removed or
// changed) are collected and read once control returns to the event loop: the list is
// refreshed keeping the bound value, and laid out again when the fields changed.
#include <QAbstractItemModel>
#include <QScopedValueRollback>

#include "data/row_source.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

class ModelRowSource : public gp::RowSource {
 public:
  ModelRowSource(QAbstractItemModel* model, const gp::Locale& locale) : model_(model), locale_(&locale) {}

  std::vector<gp::RowField> fields() override {
    std::vector<gp::RowField> out;
    if (!model_) return out;
    const int columns = model_->columnCount();
    for (int c = 0; c < columns; ++c) {
      QString name = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
      if (name.isEmpty()) name = QStringLiteral("Column %1").arg(c + 1);
      out.push_back({fromQ(name), 0});
    }
    names_.clear();
    for (const auto& f : out) names_.push_back(f.name);
    return out;
  }

  int32_t rowCount() override {
    if (!model_) return 0;
    // Every row, from a model that fetches in parts; one that offers more without
    // giving any is taken as it stands.
    while (model_->canFetchMore(QModelIndex())) {
      const int before = model_->rowCount();
      model_->fetchMore(QModelIndex());
      if (model_->rowCount() <= before) break;
    }
    return model_->rowCount();
  }

  gp::Variant value(int32_t row, int field) override {
    if (!model_) return gp::Variant::null();
    const QVariant v = model_->data(model_->index(row, field), Qt::DisplayRole);
    if (!v.isValid() || v.isNull()) return gp::Variant::null();
    return toVariant(v);
  }

  const gp::Locale& locale() const override { return *locale_; }

  // The field names of the last read.
  const std::vector<std::u16string>& names() const { return names_; }

 private:
  QPointer<QAbstractItemModel> model_;
  const gp::Locale* locale_;
  std::vector<std::u16string> names_;
};

void GridPickWidgetPrivate::setModel(QAbstractItemModel* model) {
  Q_Q(GridPickWidget);
  if (model == model_ && (model || !modelSource_)) return;
  dropModel();
  if (model) {
    model_ = model;
    modelSource_ = std::make_shared<ModelRowSource>(model, locale_);
    control_->Data1.rowSource = modelSource_;
    auto changed = [this] { modelChanged(); };
    modelConnections_ = {
        QObject::connect(model, &QAbstractItemModel::modelReset, q, changed),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, q, changed),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, q, changed),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, q, changed),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, q, changed),
        QObject::connect(model, &QAbstractItemModel::columnsInserted, q, changed),
        QObject::connect(model, &QAbstractItemModel::columnsRemoved, q, changed),
        QObject::connect(model, &QAbstractItemModel::dataChanged, q, changed),
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, q, changed),
        // A model deleted under the list gives the list back to the record source.
        QObject::connect(model, &QObject::destroyed, q, [this] { guarded([this] { setModel(nullptr); }); }),
    };
  }
  control_->ImpostaDataControl();
  control_->Resize();
  syncNow();
}

void GridPickWidgetPrivate::modelChanged() {
  if (modelRefreshPending_ || dead_) return;
  modelRefreshPending_ = true;
  QMetaObject::invokeMethod(q_ptr, [this] {
    modelRefreshPending_ = false;
    if (!modelSource_ || dead_) return;
    guarded([this] {
      const std::vector<std::u16string> before = modelSource_->names();
      control_->ListRefresh();
      if (modelSource_ && modelSource_->names() != before) {
        control_->ImpostaDataControl();
        control_->Resize();
      }
      syncNow();
    });
  }, Qt::QueuedConnection);
}

void GridPickWidgetPrivate::dropModel() {
  for (const auto& c : modelConnections_) QObject::disconnect(c);
  modelConnections_.clear();
  if (control_ && modelSource_ && control_->Data1.rowSource == modelSource_) control_->Data1.rowSource = nullptr;
  modelSource_.reset();
  model_ = nullptr;
}

QAbstractItemModel* GridPickWidget::model() const { return d_func()->model_; }

}  // namespace gp::qt
