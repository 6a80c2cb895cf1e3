// The public interface: the member table against its numbers, late-bound calls of each
// kind and each refusal, and by-reference event arguments coming back from the host.
#include "control/interface.h"

#include <gtest/gtest.h>

#include <set>

#include "hosts/headless/headless_host.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Checks late binding from the static tables up to live calls. The first tests compare the member,
// function and event tables with literal rows and look members up by name or identifier for a
// given build. The Invoke tests then send variants through invoke to a placed control and check
// conversion, result, notices or error number. The last test goes the other way: the control
// raises an event, the host rewrites its arguments, and the text box must act on what comes back.
// Placed joins these layers, turning a member name into the identifier of the instance's own build
// before calling.
TEST(MemberTable, MembersKindsAndIdentifiers) {
  // name, kind (m method, g get only, l get+let, s get+set), identifier in 1.96, type
  struct ExpectedRow { const char16_t* name; char kind; int32_t id; TypeCode type; };
  using T = TypeCode;
  const T V = T::Void, C = T::OleColor, F = T::Font, I = T::Integer, S = T::String, Var = T::Variant, B = T::Boolean,
          MS = T::MarqueeStyle, L = T::Long, R4 = T::Single, P = T::Picture, SB = T::ScrollBars, O = T::Object,
          RS = T::Recordset;
  // Rows stand in table order, and a row's position is also its number, so an insertion renumbers
  // what follows. The 0x6803 identifiers run down in this order, from 0x68030030 for BackColor to
  // 0x68030000 for SearchDisable, while the 0x6003 ones of the methods run up. Font and Text stand
  // outside both runs, with the Automation standard's -512 for a font and 0 for the value member.
  const ExpectedRow expected[] = {
      {u"ImpostaDataControl", 'm', 0x60030031, V}, {u"ListaApri", 'm', 0x60030032, V},
      {u"AssettaGrid", 'm', 0x60030033, V},        {u"AssettaGridDefault", 'm', 0x60030034, V},
      {u"BackColor", 'l', 0x68030030, C},          {u"ListaChiudi", 'm', 0x60030035, V},
      {u"ForeColor", 'l', 0x6803002F, C},          {u"Font", 's', -512, F},
      {u"BorderStyle", 'g', 0x6803002E, I},        {u"ColsCaption", 'l', 0x6803002D, S},
      {u"ColsField", 'l', 0x6803002C, S},          {u"ColsFormat", 'l', 0x6803002B, S},
      {u"ColsSize", 'l', 0x6803002A, S},           {u"BoundText", 'l', 0x68030029, S},
      {u"UnNull", 'm', 0x60030045, Var},             {u"UnNull2", 'm', 0x60030046, Var},
      {u"UnNullxSQL", 'm', 0x60030047, Var},         {u"Val2", 'm', 0x60030048, Var},
      {u"ValxSQL", 'm', 0x60030049, S},            {u"Locked", 'l', 0x68030028, B},
      {u"MarqueeStyle", 'l', 0x68030027, MS},       {u"SelStart", 'l', 0x68030026, L},
      {u"SelLength", 'l', 0x68030025, L},          {u"SelText", 'l', 0x68030024, S},
      {u"Text", 'l', 0, S},                        {u"BoundField", 'l', 0x68030023, Var},
      {u"Alignment", 'g', 0x68030022, I},          {u"ListSearchField", 'l', 0x68030021, Var},
      {u"DropDown", 'l', 0x68030020, B},           {u"Enabled", 'l', 0x6803001F, B},
      {u"CurrentX", 'l', 0x6803001E, R4},           {u"CurrentY", 'l', 0x6803001D, R4},
      {u"AutoRedraw", 'l', 0x6803001C, B},         {u"Appearance", 'g', 0x6803001B, I},
      {u"DefColWidth", 'l', 0x6803001A, R4},        {u"MaxLength", 'l', 0x68030019, L},
      {u"MouseIcon", 's', 0x68030018, P},          {u"MousePointer", 'l', 0x68030017, I},
      {u"ScrollBars", 'l', 0x68030016, SB},         {u"DropDownAuto", 'l', 0x68030015, B},
      {u"OnListOnly", 'l', 0x68030014, B},         {u"hwnd", 'g', 0x68030013, L},
      {u"ListHeight", 'l', 0x68030012, L},         {u"ListDataBaseName", 'l', 0x68030011, S},
      {u"ListRecordSource", 'l', 0x68030010, S},   {u"Connect", 'l', 0x6803000F, S},
      {u"DefaultCursorType", 'l', 0x6803000E, I},  {u"DefaultType", 'l', 0x6803000D, I},
      {u"Options", 'l', 0x6803000C, I},            {u"ListRecordsetType", 'l', 0x6803000B, I},
      {u"ColsAlignment", 'l', 0x6803000A, S},      {u"ListBodyFont", 's', 0x68030009, F},
      {u"ListHeadFont", 's', 0x68030008, F},       {u"ListForeColor", 'l', 0x68030007, C},
      {u"Refresh", 'm', 0x6003005A, V},            {u"ListRefresh", 'm', 0x6003005B, V},
      {u"FastMode", 'l', 0x68030006, B},           {u"Columns", 'g', 0x68030005, O},
      {u"ListBackColor", 'l', 0x68030004, C},      {u"BringToFront", 'l', 0x68030003, B},
      {u"About", 'l', 0x68030002, Var},              {u"ListRecordset", 's', 0x68030001, RS},
      {u"SearchDisable", 'l', 0x68030000, B},
  };
  const auto& members = memberTable();
  // Must stop the test on a mismatch, because the loop indexes expected by the table's size and
  // would read past its end.
  ASSERT_EQ(members.size(), std::size(expected));
  for (size_t i = 0; i < members.size(); ++i) {
    const MemberInfo& m = members[i];
    SCOPED_TRACE(utf8(m.name));
    EXPECT_EQ(m.number, int(i + 1));
    EXPECT_EQ(m.name, expected[i].name);
    // Asks for a method first, so that a member without setters is not taken for a read-only
    // property when it is a method.
    const char kind = m.isMethod() ? 'm' : m.isReadOnly() ? 'g' : m.takesLet() ? 'l' : 's';
    EXPECT_EQ(kind, expected[i].kind);
    EXPECT_EQ(m.dispid, expected[i].id);
    EXPECT_EQ(m.type, expected[i].type);
    const bool refresh = m.name == u"Refresh" || m.name == u"ListRefresh";
    // The 1.80 build differs in two identifiers, each higher by 2: Refresh goes from 0x6003005A to
    // 0x6003005C and ListRefresh from 0x6003005B to 0x6003005D.
    EXPECT_EQ(m.dispid180, refresh ? expected[i].id + 2 : expected[i].id);
    // Two rows carry flags, and all the others must have 0.
    const uint32_t flags = m.name == u"BoundText" ? 0x424u : m.name == u"Text" ? 0x200u : 0u;
    EXPECT_EQ(m.flags, flags);
  }

  int methods = 0, readOnly = 0, setters = 0;
  for (const auto& m : members) {
    methods += m.isMethod();
    readOnly += m.isReadOnly() && !m.isMethod();
    // Counts a member once whether it takes let or set, so the three totals add up to the table:
    // 12 + 5 + 46 = 63.
    setters += m.takesLet() || m.takesSet();
  }
  EXPECT_EQ(methods, 12);
  EXPECT_EQ(readOnly, 5);
  EXPECT_EQ(setters, 46);

  // The functions: get then let/set of each property, side by side, one identifier.
  const auto& fns = functionTable();
  // 12 methods and 5 read-only properties have one function each, and the 46 writable properties
  // have two: 12 + 5 + 92 = 109.
  ASSERT_EQ(fns.size(), 109u);
  for (size_t i = 0; i + 1 < fns.size(); ++i) {
    // Passes over methods, setters and the gets of read-only properties, which have no setter
    // behind them.
    if (fns[i].kind != InvokeKind::Get || !(fns[i].member->takesLet() || fns[i].member->takesSet())) continue;
    EXPECT_EQ(fns[i + 1].member, fns[i].member);
    // The new value is the last parameter, named after the property, for example New_BackColor.
    EXPECT_EQ(fns[i + 1].params.back().name, u"New_" + fns[i].member->name);
    EXPECT_EQ(fns[i + 1].kind, fns[i].member->takesSet() ? InvokeKind::Set : InvokeKind::Let);
  }
  // The methods' parameters: the value helpers' by reference, Columns' Index optional.
  EXPECT_EQ(findMember(u"UnNull")->params[0].name, u"che");
  EXPECT_TRUE(findMember(u"ValxSQL")->params[0].byRef);
  EXPECT_EQ(findMember(u"ValxSQL")->type, TypeCode::String);
  // at() throws if Columns has no parameter, where an index operator would read beyond the vector.
  const auto& index = findMember(u"Columns")->params.at(0);
  EXPECT_TRUE(index.byRef && index.optional);
  EXPECT_EQ(index.name, u"Index");

  // Help strings: these members and events have none, every other one has its own, and
  // two pairs share theirs.
  const std::set<std::u16string> noHelp = {
      u"ImpostaDataControl", u"ListaApri", u"ListaChiudi", u"AssettaGrid", u"AssettaGridDefault", u"UnNull",
      u"UnNull2", u"UnNullxSQL", u"Val2", u"ValxSQL", u"ColsCaption", u"ColsField", u"ColsFormat", u"ColsSize",
      u"ColsAlignment", u"BoundField", u"ListSearchField", u"DropDown", u"DropDownAuto", u"OnListOnly",
      u"ListHeight", u"FastMode", u"BringToFront", u"About", u"SearchDisable"};
  // Compares both ways: a member in the set that gains a help string fails, and so does one
  // outside it that loses its own.
  for (const auto& m : members) EXPECT_EQ(m.help.empty(), noHelp.contains(m.name)) << utf8(m.name);
  EXPECT_EQ(findMember(u"BoundText")->help, findMember(u"Text")->help);
  EXPECT_EQ(findMember(u"Refresh")->help, findMember(u"ListRefresh")->help);
  const std::set<std::u16string> eventsWithoutHelp = {u"Drop", u"MouseDown", u"MouseMove", u"MouseUp",
                                                      u"ListValidate"};
  for (const auto& e : eventTable()) EXPECT_EQ(e.helpString.empty(), eventsWithoutHelp.contains(e.name)) << utf8(e.name);

  ASSERT_EQ(eventTable().size(), 13u);
  // The lower-case name also shows that events, like members, are found without regard to case.
  EXPECT_EQ(findEvent(u"beenchosen")->helpString, u"Fired when a mouse click occurs");
  EXPECT_EQ(findEvent(u"KeyDown")->dispid, 8);
}

TEST(MemberTable, NamesIgnoreCaseAndBuildsDifferOnlyInRefresh) {
  EXPECT_EQ(memberId(u"listrefresh"), 0x6003005B);
  // Without a build argument memberId answers for 1.96, as the line above shows, so the 1.80
  // identifiers have to be asked for.
  EXPECT_EQ(memberId(u"REFRESH", Build::V180), 0x6003005C);
  EXPECT_EQ(memberId(u"ListRefresh", Build::V180), 0x6003005D);
  EXPECT_EQ(memberId(u"text"), 0);
  // An unknown identifier gives null, while an unknown name makes memberId throw 438 with the name
  // in its text. Callers have to handle the two differently.
  EXPECT_EQ(findMember(0x6003005C, Build::V196), nullptr);
  EXPECT_EQ(findMember(0x6003005C, Build::V180)->name, u"Refresh");
  try {
    memberId(u"NoSuchThing");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 438);
    EXPECT_NE(e.description().find(u"NoSuchThing"), std::u16string::npos);
  }
  // The value member and the bound member.
  EXPECT_TRUE(isValueMember(*findMember(u"Text")));
  // The two roles must stay apart: Text is the member meant when none is named, and BoundText the
  // one that data binding works on.
  EXPECT_FALSE(isValueMember(*findMember(u"BoundText")));
  EXPECT_TRUE(isDefaultBound(*findMember(u"BoundText")));
  EXPECT_FALSE(isDefaultBound(*findMember(u"Text")));
}

TEST(MemberTable, BrowserListsEditablePropertiesOnly) {
  auto entries = browserEntries();
  // The 63 members less the 12 methods. Read-only properties are listed too.
  EXPECT_EQ(entries.size(), 51u);
  int shown = 0;
  for (const auto& e : entries) {
    // These three are in the list but marked as not browsable, which leaves 51 - 3 = 48 to show.
    const bool hidden = e.name == u"BoundText" || e.name == u"Columns" || e.name == u"ListRecordset";
    EXPECT_EQ(e.browsable, !hidden) << utf8(e.name);
    shown += e.browsable;
  }
  EXPECT_EQ(shown, 48);
  auto pic = toolboxBitmap();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 16);
  EXPECT_EQ(pic->height, 15);
}

// The members depend on their order: form has to exist before inst is added to it, and inst before
// g is bound to its control.
struct Placed {
  headless::Form form;
  headless::Instance* inst = &form.add(Build::V196);
  GridPick& g = inst->control();

  // args is this function's own copy, so whatever the member writes to a by-reference argument is
  // lost on return. A test that needs it calls invoke with a vector of its own.
  Variant call(const char16_t* name, InvokeKind kind, std::vector<Variant> args = {}) {
    return invoke(g, memberId(name, g.build()), kind, args);
  }
  // Keeps the notices in their order and drops events such as Change, which are not the subject
  // here.
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const auto& line : form.traceLines())
      if (line.rfind("notice ", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST(Invoke, EachKindReachesItsMember) {
  Placed p;
  p.form.clearTrace();

  // let and get, converted to the member's type by the variant rules.
  p.call(u"BackColor", InvokeKind::Let, {Variant(u"255")});
  EXPECT_EQ(p.g.getBackColor(), 255u);
  Variant back = p.call(u"backcolor", InvokeKind::Get);
  // The colour comes back as a signed Long, the variant type used for it, although the getter's
  // result is compared as unsigned.
  EXPECT_EQ(back.type(), VarType::Long);
  EXPECT_EQ(back.rawI4(), 255);
  // An Integer 1 is converted to Boolean True, which is -1, so the get below does not return the 1
  // that went in.
  p.call(u"Locked", InvokeKind::Let, {Variant::i2(1)});
  EXPECT_EQ(p.call(u"Locked", InvokeKind::Get), Variant::boolean(true));
  p.call(u"ListHeight", InvokeKind::Let, {Variant::r8(1234.5)});
  EXPECT_EQ(p.g.getListHeight(), 1234);  // halves to even
  EXPECT_EQ(p.call(u"Text", InvokeKind::Get).type(), VarType::String);

  // set hands the object itself over.
  auto font = std::make_shared<Font>();
  font->name = u"Arial";
  p.call(u"Font", InvokeKind::Set, {Variant::object(font)});
  EXPECT_EQ(p.g.Text2.font, font);
  EXPECT_EQ(p.call(u"Font", InvokeKind::Get).objectAs<Font>(), font);
  // Nothing is a valid value for the picture. For a font the owner refuses it.
  p.call(u"MouseIcon", InvokeKind::Set, {Variant::nothing()});
  EXPECT_EQ(p.g.getMouseIcon(), nullptr);

  // method, with a by-reference argument passed through; a get reads a method's result.
  Variant arg = Variant::null();
  std::vector<Variant> args{arg};
  // Called directly so that the argument lives in the test's own vector. UnNull turns Null into
  // Empty.
  Variant r = invoke(p.g, memberId(u"UnNull"), InvokeKind::Method, args);
  EXPECT_TRUE(r.isEmpty());
  args = {Variant(u"12.5abc")};
  // The Get kind is accepted for a method that returns something. ValxSQL keeps the leading number
  // of "12.5abc" and gives it back as the text "12.5".
  EXPECT_EQ(invoke(p.g, memberId(u"ValxSQL"), InvokeKind::Get, args), Variant(u"12.5"));

  // Columns: the optional Index may be left out or given as Missing.
  EXPECT_TRUE(p.call(u"Columns", InvokeKind::Get).objectAs<GridColumns>());
  EXPECT_TRUE(p.call(u"Columns", InvokeKind::Get, {Variant::missing()}).objectAs<GridColumns>());

  // Just the five let and set calls appear, in the order made. The gets and the method calls send
  // no notice.
  EXPECT_EQ(p.notices(), (std::vector<std::string>{"notice BackColor", "notice Locked", "notice ListHeight",
                                                   "notice Font", "notice MouseIcon"}));
}

TEST(Invoke, ABooleanArgumentKeepsItsRawValue) {
  // Other types convert to -1 or 0; a Boolean is handed on as it is, so a raw 5 is no
  // -1 for SearchDisable and FastMode (only -1 counts as true there).
  struct Case { const char16_t* member; Variant in; int16_t stored; };
  // FastMode shows the difference: a raw Boolean 5 stays 5, while an Integer 5 is converted and
  // becomes -1. Text "True" becomes -1 and a Double 0 becomes 0.
  const Case cases[] = {
      {u"SearchDisable", Variant::booleanRaw(5), 5},
      {u"FastMode", Variant::booleanRaw(5), 5},
      {u"FastMode", Variant::booleanRaw(-1), -1},
      {u"FastMode", Variant::i2(5), -1},
      {u"SearchDisable", Variant(u"True"), -1},
      {u"SearchDisable", Variant::r8(0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.member) + " " + std::to_string(int(c.in.type())));
    // A new control for each case, so that a value stored by the previous one cannot pass for this
    // one's result.
    Placed p;
    p.call(c.member, InvokeKind::Let, {c.in});
    // Compares with the raw value, since a comparison with plain True could not tell a stored 5
    // from -1.
    EXPECT_EQ(p.call(c.member, InvokeKind::Get), Variant::booleanRaw(c.stored));
  }
}

TEST(Invoke, RefusalsGiveTheirOwnErrorAndChangeNothing) {
  Placed p;
  p.g.letText(u"kept");
  // Together with the text above, a known state that is neither empty nor zero, so that a refused
  // call which still wrote something is noticed.
  p.g.letMaxLength(5);
  p.form.clearTrace();
  const int32_t sel = memberId(u"SelStart");
  struct Case {
    const char* what;
    int32_t dispid;
    InvokeKind kind;
    std::vector<Variant> args;
    int32_t number;
  };
  // The number tells which check refused the call. 438 means no such member or not in this way,
  // 383 a read-only property, 449 a value left out or Missing, 450 too many arguments. 13 and 6
  // come from conversion: "many" is no number, and 70000 exceeds the Integer limit of 32767. The
  // last two rows convert without trouble, so their 380 comes from the owner itself and must pass
  // through invoke unchanged.
  const std::vector<Case> cases = {
      {"unknown identifier", 0x12345, InvokeKind::Get, {}, 438},
      {"1.80's Refresh in 1.96", 0x6003005C, InvokeKind::Method, {}, 438},
      {"let on a read-only property", memberId(u"BorderStyle"), InvokeKind::Let, {Variant::i2(0)}, 383},
      {"set on a read-only property", memberId(u"hwnd"), InvokeKind::Set, {Variant::nothing()}, 383},
      {"let on a method", memberId(u"ListaApri"), InvokeKind::Let, {Variant::i2(0)}, 438},
      {"let on an object property", memberId(u"Font"), InvokeKind::Let, {Variant(u"Arial")}, 438},
      {"set on a value property", memberId(u"Text"), InvokeKind::Set, {Variant(u"x")}, 438},
      {"let without a value", memberId(u"Text"), InvokeKind::Let, {}, 449},
      {"let with Missing", memberId(u"Text"), InvokeKind::Let, {Variant::missing()}, 449},
      {"method without its argument", memberId(u"UnNull"), InvokeKind::Method, {}, 449},
      {"let with two values", memberId(u"Text"), InvokeKind::Let, {Variant(u"a"), Variant(u"b")}, 450},
      {"get with an argument", memberId(u"Text"), InvokeKind::Get, {Variant::i2(1)}, 450},
      {"method with too many", memberId(u"Val2"), InvokeKind::Method, {Variant::i2(1), Variant::i2(2)}, 450},
      {"text for a number", memberId(u"MaxLength"), InvokeKind::Let, {Variant(u"many")}, 13},
      {"overflow", memberId(u"MousePointer"), InvokeKind::Let, {Variant::i4(70000)}, 6},
      {"text for a flag", memberId(u"Locked"), InvokeKind::Let, {Variant(u"maybe")}, 13},
      {"a picture for a font", memberId(u"Font"), InvokeKind::Set, {Variant::object(std::make_shared<Picture>())}, 13},
      {"a number for a font", memberId(u"ListBodyFont"), InvokeKind::Set, {Variant::i2(1)}, 13},
      {"the owner refuses", sel, InvokeKind::Let, {Variant::i4(-1)}, 380},
      {"the surface refuses", memberId(u"MousePointer"), InvokeKind::Let, {Variant::i2(50)}, 380},
  };
  auto fontBefore = p.g.getFont();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A working copy, because c is const and a by-reference parameter may be written through args.
    std::vector<Variant> args = c.args;
    try {
      invoke(p.g, c.dispid, c.kind, args);
      // Does not end the test, so one call wrongly accepted does not hide the cases after it.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_FALSE(e.description().empty());
    }
  }
  EXPECT_EQ(p.g.getText(), u"kept");
  EXPECT_EQ(p.g.getMaxLength(), 5);
  EXPECT_EQ(p.g.getLocked(), 0);
  EXPECT_EQ(p.g.getMousePointer(), 0);
  EXPECT_EQ(p.g.getFont(), fontBefore);
  // Neither a notice nor an event may come from a refused call. The message is built on failure
  // alone, when there is a first line to show.
  EXPECT_TRUE(p.form.trace.empty()) << p.form.traceLines().front();
}

TEST(Events, ByReferenceArgumentsComeBackToTheTextBox) {
  Placed p;
  p.form.focusIn(*p.inst);
  p.g.letText(u"abc");
  // The caret stands before the "a", so a Delete that got through would change the text visibly.
  p.g.letSelStart(0);
  // The host swallows Delete in KeyDown and turns typed characters into nothing.
  p.inst->onEvent = [](int32_t dispid, std::span<Variant> args) {
    const EventInfo* e = findEvent(dispid);
    // An ASSERT is allowed here because the lambda returns nothing. It leaves just the lambda, not
    // the test.
    ASSERT_NE(e, nullptr);
    // Writing 0 to the first argument cancels the key: the control hands the changed code back to
    // the text box, which then has nothing to do. Other keys pass unchanged.
    if (e->name == u"KeyDown" && args[0].toI2(Locale::enUS()) == key::Delete) args[0] = Variant::i2(0);
    if (e->name == u"KeyPress") args[0] = Variant::i2(0);
  };
  p.form.clearTrace();
  p.form.pressKey(key::Delete);
  p.form.type(u"x");
  // Both routes are covered by one check: Delete was stopped in KeyDown, and the "x" in KeyPress.
  EXPECT_EQ(p.g.getText(), u"abc");
  // Without the host's say the same keys edit.
  p.inst->onEvent = nullptr;
  p.form.pressKey(key::Delete);
  EXPECT_EQ(p.g.getText(), u"bc");
  p.form.type(u"x");
  // Deleting the "a" left the caret at 0, so the "x" lands in front of "bc".
  EXPECT_EQ(p.g.getText(), u"xbc");
}

}  // namespace
}  // namespace gp
