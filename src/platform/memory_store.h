// The property store in memory: the one implementation of PropertyStore that the form
// file, the headless host and the tests all use, so what the tests exercise is what
// ships. Keys are matched without regard to ASCII case (a hand-made form file may spell
// "boundfield"); fonts and pictures are copied in and out, so a store holds what was
// written and each control that reads it gets objects of its own. Entries keep their
// write order. The form file's text and its checks are formfile/store_file.h's.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/container.h"

namespace gp {

class MemoryStore : public PropertyStore {
 public:
  using Entry = std::pair<std::u16string, Variant>;
  MemoryStore() = default;
  // Entries as given, for a store made by hand (a test's, a form file's reader).
  explicit MemoryStore(std::vector<Entry> entries) : entries(std::move(entries)) {}

  // The first entry under `key`, copied; `def` when there is none.
  Variant read(const std::u16string& key, const Variant& def) override;
  // Keeps every value, defaults included, so a saved form lists each setting. Error 330
  // for a value no store can hold (Missing, an object other than a font or a picture);
  // the store is unchanged then.
  void write(const std::u16string& key, const Variant& value, const Variant& def) override;

  // The loader names the control and the file, so a restore error can say where the
  // setting came from.
  std::u16string origin() const override { return origin_; }
  void setOrigin(std::u16string origin) { origin_ = std::move(origin); }

  bool contains(const std::u16string& key) const;
  void erase(const std::u16string& key);
  void clear() { entries.clear(); }

  // In write order. Filled by hand, two entries may share a key: read gives the first.
  std::vector<Entry> entries;

 private:
  std::u16string origin_;
};

// Whether a store can hold the value (see MemoryStore::write).
bool storable(const Variant& v);

}  // namespace gp
