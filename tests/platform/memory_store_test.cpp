// The property store in memory: the store the form file, the headless host and the
// tests share.
#include "platform/memory_store.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/font.h"

namespace gp {
namespace {

// Exercises a property store kept as an ordered list of name and value pairs. Each test starts
// with a fresh store, writes a name with a value and its default, then checks the result through
// read, which takes a fallback, or through the public entries list. Names match without regard to
// case, and font and picture values come back as separate copies.
TEST(MemoryStore, KeysIgnoreCaseAndKeepTheirFirstSpellingAndOrder) {
  MemoryStore s;
  s.write(u"BoundField", Variant(u"id"), Variant());
  s.write(u"Text", Variant(u"a"), Variant());
  s.write(u"boundfield", Variant(u"code"), Variant());
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].first, u"BoundField");
  EXPECT_EQ(s.read(u"BOUNDFIELD", Variant()), Variant(u"code"));
  EXPECT_EQ(s.read(u"Missing", Variant::i2(7)), Variant::i2(7));  // the caller's default
  s.write(u"Locked", Variant::boolean(false), Variant::boolean(false));  // defaults are kept
  EXPECT_TRUE(s.contains(u"locked"));
  s.erase(u"LOCKED");
  EXPECT_FALSE(s.contains(u"Locked"));
}

TEST(MemoryStore, FontsAndPicturesAreCopiedInAndOut) {
  MemoryStore s;
  auto font = std::make_shared<Font>();
  auto picture = std::make_shared<Picture>(2, 2, 0xFF00FF00u);
  s.write(u"Font", Variant::object(font), Variant());
  s.write(u"MouseIcon", Variant::object(picture), Variant());
  // Both originals change after the write, so the old name and pixel expected below can only come
  // from a copy taken at write time.
  font->name = u"Changed after the write";
  picture->set(0, 0, 0);

  auto f1 = s.read(u"Font", Variant()).objectAs<Font>();
  auto f2 = s.read(u"Font", Variant()).objectAs<Font>();
  ASSERT_TRUE(f1 && f2);
  EXPECT_NE(f1, font);
  EXPECT_NE(f1, f2);  // two controls loaded from one store share nothing
  EXPECT_EQ(f1->name, Font().name);
  auto p = s.read(u"MouseIcon", Variant()).objectAs<Picture>();
  ASSERT_TRUE(p);
  EXPECT_NE(p, picture);
  EXPECT_EQ(p->at(0, 0), 0xFF00FF00u);
}

TEST(MemoryStore, AValueNoStoreCanHoldIsRefusedAndChangesNothing) {
  MemoryStore s({{u"Recordset", Variant::nothing()}});
  try {
    // The key already exists, so a write that failed halfway would show in the entry's value or in
    // the count checked below.
    s.write(u"Recordset", Variant::missing(), Variant());
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::NotPersistable);
  }
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_TRUE(s.entries[0].second.isObject());
}

}  // namespace
}  // namespace gp
