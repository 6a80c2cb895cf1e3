// The property store in memory (memory_store.h).
#include "platform/memory_store.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/font.h"
#include "platform/strings.h"

namespace gp {

namespace {

// A copy of the value that shares nothing with the caller's objects.
Variant detached(const Variant& v) {
  if (!v.isObject() || !v.rawObject()) return v;
  if (auto f = v.objectAs<Font>()) return Variant::object(f->clone());
  if (auto p = v.objectAs<Picture>()) return Variant::object(std::make_shared<Picture>(*p));
  // Other kinds of object stay shared with the caller; write never gets this far with one, as
  // storable refuses it first.
  return v;
}

// A template so that contains, which is const, and the members that change entries share one
// search. It scans from the front, so the earliest of two equal keys wins.
template <class Entries>
auto findKey(Entries& entries, const std::u16string& key) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const auto& e) { return equalsIgnoreAsciiCase(e.first, key); });
}

}  // namespace

bool storable(const Variant& v) {
  if (v.isMissing()) return false;
  // A null object reference counts as storable: there is nothing to copy.
  if (!v.isObject() || !v.rawObject()) return true;
  return v.objectAs<Font>() || v.objectAs<Picture>();
}

Variant MemoryStore::read(const std::u16string& key, const Variant& def) {
  auto it = findKey(entries, key);
  return it == entries.end() ? def : detached(it->second);
}

void MemoryStore::write(const std::u16string& key, const Variant& value, const Variant&) {
  if (!storable(value)) {
    // A refused value that isn't Missing is a non-null object, so rawObject() can be dereferenced
    // here.
    std::u16string what = value.isMissing() ? u"a missing argument" : u"a " + value.rawObject()->typeName() + u" object";
    throw Error(err::NotPersistable, u"The setting \"" + key + u"\" cannot be saved: it holds " + what);
  }
  auto it = findKey(entries, key);
  Variant copy = detached(value);
  // An overwritten entry keeps its place and its first spelling: writing "BoundField" over
  // "boundfield" changes the value only.
  if (it != entries.end()) it->second = std::move(copy);
  else entries.emplace_back(key, std::move(copy));
}

bool MemoryStore::contains(const std::u16string& key) const { return findKey(entries, key) != entries.end(); }

void MemoryStore::erase(const std::u16string& key) {
  auto it = findKey(entries, key);
  // Only the first match goes; a duplicate key behind it becomes what read finds.
  if (it != entries.end()) entries.erase(it);
}

}  // namespace gp
