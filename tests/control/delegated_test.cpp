// The pass-through properties: each reaches its one owner, sends its own notice, hands
// fonts and pictures over by reference, and passes the owner's refusal on without notice.
#include <gtest/gtest.h>

#include <functional>

#include "hosts/headless/headless_host.h"

namespace gp {
namespace {

// Sets properties on a headless control and then reads the child control or surface that holds the
// value, so a getter that merely echoed its setter would not pass. Placed gives each test a fresh
// form with one 1.96 instance: inst reaches the surface, g the control with its Text2, DBGrid1 and
// Command1. The form's trace is the shared record of notices and events. A test clears it after
// its setup and compares it whole, so a missing, doubled or misplaced line fails as surely as a
// wrong value.
struct Placed {
  headless::Form form;
  headless::Instance* inst = &form.add(Build::V196);
  GridPick& g = inst->control();
  std::vector<std::string> lines() const { return form.traceLines(); }
};

TEST(Delegated, EachPropertyReachesItsOwnerAndSendsItsNotice) {
  struct Case {
    const char* notice;
    std::function<void(GridPick&)> set;
    // Looks at the owner's own member or surface value, not at the control's getter. The getters
    // get their turn after the loop.
    std::function<bool(GridPick&, headless::Instance&)> owned;
  };
  // The order matters, because all cases run on one control. MaxLength 7 leaves room for the six
  // characters of "abcdef"; SelStart 2 and SelLength 3 then select "cde", and SelText puts "X" in
  // its place, giving "abXf". Moving one of these rows breaks the ones after it.
  const std::vector<Case> cases = {
      {"BackColor", [](GridPick& g) { g.letBackColor(0xFF); }, [](GridPick& g, auto&) { return g.Text2.backColor == 0xFF; }},
      {"ForeColor", [](GridPick& g) { g.letForeColor(0xFF00); }, [](GridPick& g, auto&) { return g.Text2.foreColor == 0xFF00; }},
      {"Locked", [](GridPick& g) { g.letLocked(True); }, [](GridPick& g, auto&) { return g.Text2.locked() == True; }},
      {"MaxLength", [](GridPick& g) { g.letMaxLength(7); }, [](GridPick& g, auto&) { return g.Text2.maxLength() == 7; }},
      {"Text", [](GridPick& g) { g.letText(u"abcdef"); }, [](GridPick& g, auto&) { return g.Text2.text() == u"abcdef"; }},
      {"SelStart", [](GridPick& g) { g.letSelStart(2); }, [](GridPick& g, auto&) { return g.Text2.selStart() == 2; }},
      {"SelLength", [](GridPick& g) { g.letSelLength(3); }, [](GridPick& g, auto&) { return g.Text2.selLength() == 3; }},
      {"SelText", [](GridPick& g) { g.letSelText(u"X"); }, [](GridPick& g, auto&) { return g.Text2.text() == u"abXf"; }},
      {"MarqueeStyle", [](GridPick& g) { g.letMarqueeStyle(99); }, [](GridPick& g, auto&) { return g.DBGrid1.marqueeStyle == 99; }},
      {"DefColWidth", [](GridPick& g) { g.letDefColWidth(1.5f); }, [](GridPick& g, auto&) { return g.DBGrid1.defColWidth == 1.5f; }},
      {"ScrollBars", [](GridPick& g) { g.letScrollBars(1); }, [](GridPick& g, auto&) { return g.DBGrid1.scrollBars == 1; }},
      {"ListForeColor", [](GridPick& g) { g.letListForeColor(0x80000012); }, [](GridPick& g, auto&) { return g.DBGrid1.foreColor == 0x80000012; }},
      {"ListBackColor", [](GridPick& g) { g.letListBackColor(0x123456); }, [](GridPick& g, auto&) { return g.DBGrid1.backColor == 0x123456; }},
      {"Enabled", [](GridPick& g) { g.letEnabled(False); }, [](GridPick&, auto& i) { return i.surfaceEnabled() == False; }},
      {"CurrentX", [](GridPick& g) { g.letCurrentX(12.5f); }, [](GridPick&, auto& i) { return i.surfaceCurrentX() == 12.5f; }},
      {"CurrentY", [](GridPick& g) { g.letCurrentY(-3); }, [](GridPick&, auto& i) { return i.surfaceCurrentY() == -3; }},
      {"AutoRedraw", [](GridPick& g) { g.letAutoRedraw(True); }, [](GridPick&, auto& i) { return i.surfaceAutoRedraw() == True; }},
      {"MousePointer", [](GridPick& g) { g.letMousePointer(99); }, [](GridPick&, auto& i) { return i.surfaceMousePointer() == 99; }},
  };
  Placed p;
  // Taken before BackColor and ForeColor run, so that the last check can show that neither reached
  // the button.
  const uint32_t buttonColour = p.g.Command1.backColor;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    // Clearing per case makes the comparison below mean exactly one notice for this property, with
    // nothing left over from the case before.
    p.form.clearTrace();
    c.set(p.g);
    EXPECT_TRUE(c.owned(p.g, *p.inst));
    auto lines = p.lines();
    // Text and SelText run the text box's own change handler, which raises Change.
    std::vector<std::string> expected{std::string("notice ") + c.notice};
    // Change goes in front because the owner takes the new text, and raises its event, before the
    // notice is sent.
    if (c.notice == std::string("Text") || c.notice == std::string("SelText")) expected.insert(expected.begin(), "event Change");
    EXPECT_EQ(lines, expected);
  }
  // Read back through the getters, in each property's type.
  EXPECT_EQ(p.g.getBackColor(), 0xFFu);
  EXPECT_EQ(p.g.getListForeColor(), 0x80000012u);
  EXPECT_EQ(p.g.getMarqueeStyle(), 99);
  // Replacing the selection leaves nothing selected, so this reads empty although SelLength was
  // set to 3 earlier.
  EXPECT_EQ(p.g.getSelText(), u"");
  EXPECT_EQ(p.g.getEnabled(), False);
  EXPECT_EQ(p.g.getHwnd(), p.inst->surfaceHwnd());
  // This and the next two properties have no setter to try, so their getters are simply compared
  // with the text box's members.
  EXPECT_EQ(p.g.getBorderStyle(), p.g.Text2.borderStyle);
  EXPECT_EQ(p.g.getAlignment(), p.g.Text2.alignment);
  EXPECT_EQ(p.g.getAppearance(), p.g.Text2.appearance);
  EXPECT_EQ(p.g.Command1.backColor, buttonColour);  // the drop button keeps its colours
}

TEST(Delegated, FontsAndPicturesAreHandedOverNotCopied) {
  Placed p;
  // The list's two fonts are kept here to show that setting the text font leaves both alone. The
  // checks compare pointers, not font contents.
  auto body = p.g.DBGrid1.font, head = p.g.DBGrid1.headFont, text = p.g.Text2.font;
  auto f = std::make_shared<Font>();
  p.form.clearTrace();
  p.g.setFont(f);
  EXPECT_EQ(p.g.Text2.font, f);
  EXPECT_EQ(p.g.DBGrid1.font, body);
  EXPECT_EQ(p.g.DBGrid1.headFont, head);
  f->setBold(true);  // the same object: the change shows in the text box
  EXPECT_TRUE(p.g.getFont()->bold());

  auto lf = std::make_shared<Font>();
  p.g.setListBodyFont(lf);
  EXPECT_EQ(p.g.DBGrid1.font, lf);
  // The body font and the heading font are separate settings: replacing one must not carry the
  // other along.
  EXPECT_EQ(p.g.DBGrid1.headFont, head);
  auto hf = std::make_shared<Font>();
  p.g.setListHeadFont(hf);
  EXPECT_EQ(p.g.getListHeadFont(), hf);
  EXPECT_EQ(p.g.Text2.font, f);

  auto pic = std::make_shared<Picture>(2, 2);
  p.g.setMouseIcon(pic);
  EXPECT_EQ(p.inst->surfaceMouseIcon(), pic);
  p.g.setMouseIcon(nullptr);  // no picture is a setting too
  EXPECT_EQ(p.g.getMouseIcon(), nullptr);
  // One line for each of the five set calls, the null picture included. The getters in between and
  // the setBold call on the shared font add none.
  EXPECT_EQ(p.lines(), (std::vector<std::string>{"notice Font", "notice ListBodyFont", "notice ListHeadFont",
                                                 "notice MouseIcon", "notice MouseIcon"}));
  (void)text;
}

TEST(Delegated, RefusedValuesReachTheCallerWithoutNotice) {
  Placed p;
  p.g.letText(u"abc");
  // A start other than 0, so that a refused SelStart which still reset or stored something would
  // show in the check at the end.
  p.g.letSelStart(1);
  p.form.clearTrace();
  struct Case { const char* what; std::function<void(GridPick&)> set; };
  // Null is refused for the three fonts, with the same error as a number out of range, whereas
  // MouseIcon accepts it. MousePointer refuses 50 but takes 99, so its valid values are not one
  // unbroken range.
  const std::vector<Case> cases = {
      {"SelStart -1", [](GridPick& g) { g.letSelStart(-1); }},
      {"SelLength -1", [](GridPick& g) { g.letSelLength(-1); }},
      {"MaxLength -1", [](GridPick& g) { g.letMaxLength(-1); }},
      {"MousePointer 50", [](GridPick& g) { g.letMousePointer(50); }},
      {"no font", [](GridPick& g) { g.setFont(nullptr); }},
      {"no list font", [](GridPick& g) { g.setListBodyFont(nullptr); }},
      {"no heading font", [](GridPick& g) { g.setListHeadFont(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.set(p.g);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    }
  }
  // The trace was cleared before the loop and not since, so this one check covers all seven
  // refusals.
  EXPECT_TRUE(p.form.trace.empty());
  EXPECT_EQ(p.g.getSelStart(), 1);
  EXPECT_EQ(p.g.getMousePointer(), 0);
  EXPECT_TRUE(p.g.getFont() && p.g.getListBodyFont() && p.g.getListHeadFont());
}

}  // namespace
}  // namespace gp
