// Dispatch objects over the control's own objects: the grid's columns and a column, the
// list's recordset and a field of it. Each kind has a small table of members (name,
// identifier, getter, letter); calls by name or identifier go through it, values are
// converted by the variant rules, and errors come back as the control's numbers and
// texts. The object answers kOwnObjectId with the object itself, so handing it back to
// the control (ListRecordset) gives the control its own object again.
#include <algorithm>
#include <functional>
#include <new>
#include <span>
#include <vector>

#include "data/recordset.h"
#include "control/typelib.h"
#include "grid/listgrid.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/com_support.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

// One row of a kind's table. Invoke uses get for both property reads and method calls, so a method
// without a result returns an empty Variant.
struct Member {
  const char16_t* name;
  DISPID id;
  std::function<Variant(Object&, std::span<Variant>)> get;  // also the method call
  std::function<void(Object&, const Variant&)> let;         // none: read-only
};

using Table = std::vector<Member>;

// Arguments: the k-th or Error 449 when absent.
const Variant& arg(std::span<Variant> a, size_t k) {
  if (k >= a.size() || a[k].isMissing()) throw Error(err::ArgumentNotOptional);
  return a[k];
}

// Values from clients are converted by US English rules, whatever locale the form has.
const Locale& loc() { return Locale::enUS(); }

// Unchecked: it is right only because makeObjectDispatch pairs each object with the table of its
// own type. A getter placed in another table would read the wrong object.
template <class T> T& as(Object& o) { return static_cast<T&>(o); }

// A missing object becomes Nothing rather than an object value around a null pointer.
Variant objectValue(std::shared_ptr<Object> o) { return o ? Variant::object(std::move(o)) : Variant::nothing(); }

const Table& columnTable() {
  // Built once, at the first use, and kept. ObjectDispatch holds a reference to it, so it has to
  // outlive every client object.
  static const Table t = {
      {u"Visible", 1, [](Object& o, auto) { return Variant::booleanRaw(as<GridColumn>(o).visible); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).visible = v.toBoolean(loc()); }},
      {u"DataField", 2, [](Object& o, auto) { return Variant(as<GridColumn>(o).dataField); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).dataField = v.toString(loc()); }},
      {u"Caption", 3, [](Object& o, auto) { return Variant(as<GridColumn>(o).caption); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).caption = v.toString(loc()); }},
      {u"Width", 4, [](Object& o, auto) { return Variant::r4(as<GridColumn>(o).width); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).width = v.toR4(loc()); }},
      {u"NumberFormat", 5, [](Object& o, auto) { return Variant(as<GridColumn>(o).numberFormat); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).numberFormat = v.toString(loc()); }},
      {u"Alignment", 6, [](Object& o, auto) { return Variant::i2(as<GridColumn>(o).alignment); },
       [](Object& o, const Variant& v) { as<GridColumn>(o).alignment = v.toI2(loc()); }},
  };
  return t;
}

// Item has the identifier DISPID_VALUE, which makes it the default member: a client can index the
// collection directly. The table's address also marks the kind, and ObjectDispatch compares it to
// offer _NewEnum for this collection alone.
const Table& columnsTable() {
  static const Table t = {
      {u"Item", DISPID_VALUE,
       [](Object& o, std::span<Variant> a) { return objectValue(as<GridColumns>(o).item(arg(a, 0).toI2(loc()))); },
       nullptr},
      {u"Count", 1, [](Object& o, auto) { return Variant::i2(as<GridColumns>(o).count()); }, nullptr},
      {u"Add", 2,
       [](Object& o, std::span<Variant> a) { return objectValue(as<GridColumns>(o).add(arg(a, 0).toI2(loc()))); },
       nullptr},
      {u"Remove", 3,
       [](Object& o, std::span<Variant> a) {
         // An absent index raises the missing argument error before anything is removed.
         as<GridColumns>(o).remove(arg(a, 0).toI2(loc()));
         return Variant();
       },
       nullptr},
  };
  return t;
}

// The whole table is read-only: no row has a letter, so a put ends in the read-only error. Value
// is the default member.
const Table& fieldTable() {
  static const Table t = {
      {u"Value", DISPID_VALUE, [](Object& o, auto) { return as<Field>(o).value(); }, nullptr},
      {u"Name", 1, [](Object& o, auto) { return Variant(as<Field>(o).name()); }, nullptr},
      {u"Type", 2, [](Object& o, auto) { return Variant::i2(as<Field>(o).type()); }, nullptr},
  };
  return t;
}

// A field keeps its recordset alive while a client holds it.
class HeldField final : public Field {
 public:
  // The base is initialised before rs_, so rs.get() is read while rs still holds the recordset,
  // and only then is it moved.
  HeldField(std::shared_ptr<Object> rs, int index) : Field(static_cast<Recordset*>(rs.get()), index), rs_(std::move(rs)) {}

 private:
  std::shared_ptr<Object> rs_;
};

// Runs one of the moves without arguments and returns empty, since a table getter must return a
// value.
Variant move(Object& o, void (Recordset::*m)()) {
  (as<Recordset>(o).*m)();
  return Variant();
}

// The criterion is the first argument as text; leaving it out raises the missing argument error.
Variant find(Object& o, std::span<Variant> a, void (Recordset::*m)(const std::u16string&)) {
  (as<Recordset>(o).*m)(arg(a, 0).toString(loc()));
  return Variant();
}

// Fields is the default member and takes the field wanted as its argument, so it returns a single
// field and not a collection.
const Table& recordsetTable() {
  static const Table t = {
      {u"Fields", DISPID_VALUE,
       [](Object& o, std::span<Variant> a) {
         auto f = as<Recordset>(o).fields().item(arg(a, 0), loc());
         // The field found serves only for its index. The client gets a new HeldField that shares
         // ownership of the recordset through shared_from_this.
         return Variant::object(std::make_shared<HeldField>(o.shared_from_this(), f->index()));
       },
       nullptr},
      {u"RecordCount", 1, [](Object& o, auto) { return Variant::i4(as<Recordset>(o).recordCount()); }, nullptr},
      {u"BOF", 2, [](Object& o, auto) { return Variant::boolean(as<Recordset>(o).bof()); }, nullptr},
      {u"EOF", 3, [](Object& o, auto) { return Variant::boolean(as<Recordset>(o).eof()); }, nullptr},
      {u"AbsolutePosition", 4, [](Object& o, auto) { return Variant::i4(as<Recordset>(o).absolutePosition()); },
       [](Object& o, const Variant& v) { as<Recordset>(o).setAbsolutePosition(v.toI4(loc())); }},
      {u"NoMatch", 5, [](Object& o, auto) { return Variant::booleanRaw(as<Recordset>(o).noMatch()); }, nullptr},
      {u"MoveFirst", 6, [](Object& o, auto) { return move(o, &Recordset::moveFirst); }, nullptr},
      {u"MoveLast", 7,
       [](Object& o, auto) {
         as<Recordset>(o).moveLast();
         return Variant();
       },
       nullptr},
      {u"MoveNext", 8, [](Object& o, auto) { return move(o, &Recordset::moveNext); }, nullptr},
      {u"MovePrevious", 9, [](Object& o, auto) { return move(o, &Recordset::movePrevious); }, nullptr},
      {u"FindFirst", 10, [](Object& o, std::span<Variant> a) { return find(o, a, &Recordset::findFirst); }, nullptr},
      {u"FindLast", 11, [](Object& o, std::span<Variant> a) { return find(o, a, &Recordset::findLast); }, nullptr},
      {u"FindNext", 12, [](Object& o, std::span<Variant> a) { return find(o, a, &Recordset::findNext); }, nullptr},
      {u"FindPrevious", 13, [](Object& o, std::span<Variant> a) { return find(o, a, &Recordset::findPrevious); },
       nullptr},
      {u"FieldCount", 14, [](Object& o, auto) { return Variant::i2(as<Recordset>(o).fieldCount()); }, nullptr},
  };
  return t;
}

// For Each over the columns: a snapshot of the collection's columns, each handed out as
// its dispatch object.
class ColumnsEnum final : public IEnumVARIANT {
 public:
  // The items are shared pointers, so a column removed during the loop stays alive and is still
  // handed out.
  explicit ColumnsEnum(std::vector<std::shared_ptr<Object>> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IEnumVARIANT)) return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    try {
      // With three columns and a count of two, the first call fills two and returns S_OK; the
      // second fills one and returns S_FALSE, which ends the loop. pos_ carries the place between
      // the calls.
      for (; n < count && pos_ < items_.size(); ++n, ++pos_) {
        VariantInit(&out[n]);
        toVariant(Variant::object(items_[pos_]), &out[n]);
      }
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    // The fetched count is optional and is written only when asked for.
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Held at the end of the items, so a large count cannot carry pos_ past them.
    pos_ = std::min(items_.size(), pos_ + size_t(count));
    return pos_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    auto* e = new (std::nothrow) ColumnsEnum(items_);
    if (!e) return E_OUTOFMEMORY;
    // The clone goes on from the same place, over the same columns, and then moves independently.
    e->pos_ = pos_;
    *out = e;
    return S_OK;
  }

 private:
  RefCount refs_;
  std::vector<std::shared_ptr<Object>> items_;
  size_t pos_ = 0;
};

// The dispatch object shares ownership of the object it wraps, so that lives at least as long as a
// client holds this. What it can do comes wholly from the table.
class ObjectDispatch final : public IDispatch, public IOwnObject {
 public:
  ObjectDispatch(std::shared_ptr<Object> o, const Table& table) : object_(std::move(o)), table_(table) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The recordset stands in for the data engine's Recordset interface, which adds
    // nothing to IDispatch in the type library.
    static const GUID recordsetId = guidOf(kRecordsetInterfaceGuid);
    // The table's address tells the kind of object, so the recordset interface is given only for a
    // recordset. A successful answer is counted once, below.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) *out = static_cast<IDispatch*>(this);
    else if (IsEqualIID(riid, recordsetId) && &table_ == &recordsetTable()) *out = static_cast<IDispatch*>(this);
    else if (IsEqualIID(riid, kOwnObjectId)) *out = static_cast<IOwnObject*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }
  std::shared_ptr<Object> object() const override { return object_; }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    // There is no type information: clients bind late, through GetIDsOfNames and Invoke.
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    // All identifiers start as unknown, so the names not resolved below are already marked.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // The first name is the member; any others would be names of its arguments.
    const Member* m = count ? byName(u16of(names[0])) : nullptr;
    if (m) ids[0] = m->id;
    else if (count && &table_ == &columnsTable() && equalsIgnoreAsciiCase(u16of(names[0]), u"_NewEnum")) {
      // _NewEnum is not a row of the table, so it is answered here, and Invoke handles its
      // identifier separately too.
      ids[0] = DISPID_NEWENUM;
      return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    else hr = DISP_E_UNKNOWNNAME;
    // The member's identifier in ids[0] stays filled in even when this makes the call fail.
    if (count > 1) hr = DISP_E_UNKNOWNNAME;  // no member takes named arguments
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* ei, UINT* argErr) override {
    if (argErr) *argErr = 0;
    const Member* m = nullptr;
    for (const Member& x : table_)
      if (x.id == id) m = &x;
    // Comes before the check for a missing member, because the table has no row for this
    // identifier.
    if (id == DISPID_NEWENUM && &table_ == &columnsTable()) {
      if (!result) return E_POINTER;
      // The columns are copied, so adding or removing some while a client loops does not disturb
      // the enumerator.
      std::vector<std::shared_ptr<Object>> items(as<GridColumns>(*object_).items.begin(),
                                                 as<GridColumns>(*object_).items.end());
      auto* e = new (std::nothrow) ColumnsEnum(std::move(items));
      if (!e) return E_OUTOFMEMORY;
      VariantInit(result);
      result->vt = VT_UNKNOWN;
      // The enumerator's first reference passes to the result, and the client releases it.
      result->punkVal = e;
      return S_OK;
    }
    if (!m) return DISP_E_MEMBERNOTFOUND;
    try {
      const UINT n = p ? p->cArgs : 0;
      std::vector<Variant> args;
      // Automation passes arguments last to first, so they are turned round: with two of them,
      // rgvarg[1] becomes args[0] and rgvarg[0] becomes args[1].
      for (UINT k = 0; k < n; ++k) args.push_back(fromVariant(p->rgvarg[n - 1 - k]));
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // Thrown inside the try, so the client gets it as the control's error, like any error from
        // the member itself.
        if (!m->let) throw Error(err::PropertyReadOnly);
        if (args.empty()) throw Error(err::ArgumentNotOptional);
        // The value being assigned comes last in the call's order, hence back().
        m->let(*object_, args.back());
        return S_OK;
      }
      Variant r = m->get(*object_, args);
      // A client that wants no result passes null; the member has run all the same.
      if (result) toVariant(r, result);
      return S_OK;
    } catch (...) {
      // No exception may cross into the client: each is turned into a result code, with its
      // details in the EXCEPINFO.
      return reportCurrentException(ei, IID_IDispatch);
    }
  }

 private:
  // Case is ignored for ASCII letters only, so "recordcount" finds RecordCount. Null means that no
  // row matches.
  const Member* byName(const std::u16string& name) const {
    for (const Member& m : table_)
      if (equalsIgnoreAsciiCase(name, m.name)) return &m;
    return nullptr;
  }
  RefCount refs_;
  std::shared_ptr<Object> object_;
  const Table& table_;
};

}  // namespace

// Picks the table from the object's real type, which is what makes the unchecked casts in the
// tables valid. A HeldField matches as a Field. A type with no table raises a type mismatch that
// names it.
IDispatch* makeObjectDispatch(std::shared_ptr<Object> o, const Locale&) {
  const Table* t = nullptr;
  if (std::dynamic_pointer_cast<GridColumns>(o)) t = &columnsTable();
  else if (std::dynamic_pointer_cast<GridColumn>(o)) t = &columnTable();
  else if (std::dynamic_pointer_cast<Recordset>(o)) t = &recordsetTable();
  else if (std::dynamic_pointer_cast<Field>(o)) t = &fieldTable();
  else throw Error(err::TypeMismatch, u"A " + o->typeName() + u" cannot be handed to an automation client");
  // The new object's first reference belongs to the caller.
  return new ObjectDispatch(std::move(o), *t);
}

}  // namespace gp::com
