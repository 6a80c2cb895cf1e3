// Text box model: the change contract the control's handlers rely on, the selection
// members, and the platform's own editing of typed input under Locked and MaxLength.
#include "platform/textbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gp {
namespace {

struct Box : ::testing::Test {
  TextBox box;
  std::vector<std::u16string> changes;  // the text each Change saw
  void SetUp() override {
    box.onChange = [this] { changes.push_back(box.text()); };
  }
  void type(const std::u16string& s) {
    for (char16_t c : s) box.userKeyPress(int16_t(c));
  }
};

TEST_F(Box, ChangeFiresInsideTheWriteAndOnlyOnAChange) {
  bool inside = false, returned = false;
  box.onChange = [&] {
    inside = !returned;
    EXPECT_EQ(box.text(), u"abc");  // the new text is in place
    changes.push_back(box.text());
  };
  box.setText(u"abc");
  returned = true;
  EXPECT_TRUE(inside);
  box.setText(u"abc");
  EXPECT_EQ(changes.size(), 1u);
  box.setSelStart(1);
  box.setSelLength(1);
  box.setSelText(u"b");  // same text: no Change, but the caret moves
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(box.selStart(), 2);
}

TEST_F(Box, ReentrantWriteFromChangeHandlerSettles) {
  // Two boxes copying into each other stop because the identical write is silent.
  TextBox other;
  box.onChange = [&] { other.setText(box.text()); };
  other.onChange = [&] { box.setText(other.text()); };
  box.setText(u"x");
  EXPECT_EQ(other.text(), u"x");
}

TEST_F(Box, SelectionClipsAndRejectsNegatives) {
  box.setText(u"hello");
  box.setSelStart(99);
  EXPECT_EQ(box.selStart(), 5);
  box.setSelStart(1);
  box.setSelLength(99);
  EXPECT_EQ(box.selLength(), 4);
  EXPECT_EQ(box.selText(), u"ello");
  box.setSelStart(2);
  EXPECT_EQ(box.selLength(), 0);  // a new start clears the selection
  for (auto f : {&TextBox::setSelStart, &TextBox::setSelLength, &TextBox::setMaxLength}) {
    try {
      (box.*f)(-1);
      ADD_FAILURE() << "negative value accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    }
  }
  EXPECT_EQ(box.selStart(), 2);
  box.setSelLength(2);
  box.setSelText(u"XYZ");
  EXPECT_EQ(box.text(), u"heXYZo");
  EXPECT_EQ(box.selStart(), 5);
  EXPECT_EQ(box.selLength(), 0);
  box.setText(u"new");  // a new text puts the caret at the start
  EXPECT_EQ(box.selStart(), 0);
}

TEST_F(Box, TypingEditsAtTheCaret) {
  type(u"abd");
  EXPECT_EQ(box.text(), u"abd");
  EXPECT_EQ(box.selStart(), 3);
  box.userKeyDown(key::Left, 0);
  type(u"c");
  EXPECT_EQ(box.text(), u"abcd");
  box.userKeyPress(key::Back);
  EXPECT_EQ(box.text(), u"abd");
  box.userKeyDown(key::Delete, 0);
  EXPECT_EQ(box.text(), u"ab");
  box.userKeyDown(key::Home, shiftbit::Shift);  // select back to the start
  EXPECT_EQ(box.selText(), u"ab");
  type(u"z");  // replaces the selection
  EXPECT_EQ(box.text(), u"z");
  box.userKeyPress(key::Enter);
  box.userKeyPress(key::Escape);
  box.userKeyPress(key::Tab);
  EXPECT_EQ(box.text(), u"z");
  box.userKeyPress(int16_t(0x00E8));  // è
  EXPECT_EQ(box.text(), u"z\u00E8");
  EXPECT_EQ((std::vector<std::u16string>{u"a", u"ab", u"abd", u"abcd", u"abd", u"ab", u"z", u"z\u00E8"}), changes);
}

TEST_F(Box, ArrowsAndShiftSelection) {
  box.setText(u"one two");
  box.userKeyDown(key::End, 0);
  box.userKeyDown(key::Left, shiftbit::Shift);
  box.userKeyDown(key::Left, shiftbit::Shift);
  EXPECT_EQ(box.selText(), u"wo");
  box.userKeyDown(key::Right, shiftbit::Shift);
  EXPECT_EQ(box.selText(), u"o");
  box.userKeyDown(key::Left, 0);  // collapses to the selection's start
  EXPECT_EQ(box.selStart(), 6);
  EXPECT_EQ(box.selLength(), 0);
  box.userKeyDown(key::Left, shiftbit::Ctrl);
  EXPECT_EQ(box.selStart(), 4);
  box.userKeyDown(key::Home, 0);
  box.userKeyDown(key::Left, 0);
  EXPECT_EQ(box.selStart(), 0);
  box.userKeyPress(key::Back);  // nothing before the caret
  EXPECT_EQ(box.text(), u"one two");
  box.selectAll();
  EXPECT_EQ(box.selText(), u"one two");
}

TEST_F(Box, HandlersSeeAndCancelKeysByReference) {
  box.setText(u"ab");
  box.userKeyDown(key::End, 0);
  box.keys.keyDown = [](int16_t& k, int16_t&) { if (k == key::Delete) k = 0; };
  box.keys.keyPress = [](int16_t& a) {
    if (a == 'x') a = 0;
    else if (a == 'q') a = 'Q';
  };
  int16_t upCode = 0;
  box.keys.keyUp = [&](int16_t& k, int16_t&) { upCode = k; };
  box.userKeyDown(key::Left, 0);
  box.userKeyDown(key::Delete, 0);  // cancelled
  type(u"xq");
  box.userKeyUp(key::Left, 0);
  EXPECT_EQ(box.text(), u"aQb");
  EXPECT_EQ(upCode, key::Left);
}

TEST_F(Box, LockedAndMaxLengthLimitOnlyTypedInput) {
  box.setLocked(-1);
  type(u"a");
  box.setText(u"set");  // programmatic writes still work
  box.userKeyDown(key::End, 0);
  box.userKeyPress(key::Back);
  box.userKeyDown(key::Home, 0);
  box.userKeyDown(key::Delete, 0);
  EXPECT_EQ(box.text(), u"set");
  box.userKeyDown(key::End, shiftbit::Shift);  // the caret still moves
  EXPECT_EQ(box.selLength(), 3);

  box.setLocked(0);
  box.setText(u"");
  box.setMaxLength(3);
  type(u"abcd");
  EXPECT_EQ(box.text(), u"abc");
  box.setSelStart(0);
  box.setSelLength(1);
  type(u"Z");  // replacing a selection stays within the limit
  EXPECT_EQ(box.text(), u"Zbc");
  box.setText(u"longer than three");
  EXPECT_EQ(box.text(), u"longer than three");
  box.setMaxLength(0);
  box.userKeyDown(key::End, 0);
  type(u"!");
  EXPECT_EQ(box.text(), u"longer than three!");
}

TEST_F(Box, SurrogatePairsMoveAndDeleteTogether) {
  box.setText(u"a\U0001F600b");
  box.userKeyDown(key::End, 0);
  box.userKeyDown(key::Left, 0);
  box.userKeyDown(key::Left, 0);
  EXPECT_EQ(box.selStart(), 1);
  box.userKeyDown(key::Delete, 0);
  EXPECT_EQ(box.text(), u"ab");
}

TEST(Placement, SettersReportLayoutChanges) {
  TextBox t;
  CommandButton b;
  int tn = 0, bn = 0;
  t.onLayoutChanged = [&] { ++tn; };
  b.onLayoutChanged = [&] { ++bn; };
  t.setLeft(10);
  t.setTop(20);
  t.setWidth(300);
  t.setHeight(285);
  t.setHeight(-5);
  t.setVisible(false);
  t.setLeft(10);  // unchanged: no notice
  EXPECT_EQ(tn, 6);
  EXPECT_EQ(t.placement.left, 10);
  EXPECT_EQ(t.placement.height, 0);  // a negative size is drawn empty
  EXPECT_FALSE(t.placement.visible);
  b.setLeft(2400);
  b.setWidth(180);
  b.setHeight(285);
  b.setTop(0);  // already 0
  b.setVisible(true);
  EXPECT_EQ(bn, 3);
  EXPECT_EQ(b.placement.width, 180);
}

}  // namespace
}  // namespace gp
