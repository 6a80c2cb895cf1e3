// The About page model of both builds, the About property and the property pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/aboutpage.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Checks the About page of builds 1.96 and 1.80 against literal tables, then the About property
// and the property page lookup. Each build's test obtains its page from aboutPage, passes it to
// expectCommon for the caption, size and picture that both builds share, and then gives
// expectLabels one row per label in page order. The property tests need no such table: one puts a
// control on a headless form and reads the form's trace, the other calls the page lookups
// directly.
struct LabelRow {
  const char16_t* name;
  // A null text relaxes the check to non-empty, so a row using it does not pin the wording.
  const char16_t* text;  // nullptr: a maker line, any non-empty text of ours
  int32_t left, top, width, height;
  LabelAlignment alignment;
  double size;
};

void expectLabels(const AboutPage& page, const std::vector<LabelRow>& rows, bool transparent) {
  // The loop indexes page.labels by row number, so a differing count has to stop here. The
  // assertion leaves only this helper; the calling test carries on.
  ASSERT_EQ(page.labels.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const LabelRow& r = rows[i];
    const AboutLabel& l = page.labels[i];
    SCOPED_TRACE(utf8(r.name));
    EXPECT_EQ(l.name, r.name);
    if (r.text) EXPECT_EQ(l.text, r.text);
    else EXPECT_FALSE(l.text.empty());
    EXPECT_EQ(l.left, r.left);
    EXPECT_EQ(l.top, r.top);
    EXPECT_EQ(l.width, r.width);
    EXPECT_EQ(l.height, r.height);
    EXPECT_EQ(l.alignment, r.alignment);
    // Exact comparison of doubles works because the sizes used, such as 8.25 and 14.25, have exact
    // binary forms.
    EXPECT_EQ(l.font.size, r.size);
    EXPECT_EQ(l.font.name, u"Tahoma");
    EXPECT_TRUE(l.font.bold);
    EXPECT_EQ(l.foreColor, 0x000000FFu);
    EXPECT_EQ(l.transparent, transparent);
    // Comparing addresses shows that lookup by name yields this very element of the page, not a
    // copy or another label with the same name.
    EXPECT_EQ(page.label(r.name), &l);
  }
}

void expectCommon(const AboutPage& page) {
  EXPECT_EQ(page.caption, u"About");
  EXPECT_EQ(page.width, 5925);
  EXPECT_EQ(page.height, 3495);
  EXPECT_EQ(page.picture.name, u"Picture1");
  EXPECT_EQ(page.picture.left, 5040);
  EXPECT_EQ(page.picture.top, 360);
  EXPECT_EQ(page.picture.width, 525);
  EXPECT_EQ(page.picture.height, 480);
  // Must hold before the next two lines dereference the picture.
  ASSERT_TRUE(page.picture.picture);
  EXPECT_EQ(page.picture.picture->width, 31);
  EXPECT_EQ(page.picture.picture->height, 28);
}

using A = LabelAlignment;

TEST(AboutPage, Build196) {
  const AboutPage page = aboutPage(Build::V196);
  expectCommon(page);
  // The colour is optional, and reading it while unset would be undefined, hence an assertion that
  // ends the test.
  ASSERT_TRUE(page.backColor.has_value());
  EXPECT_EQ(*page.backColor, 0x00C0FFC0u);
  expectLabels(page,
               {
                   {u"Label1", u"GridPick", 1560, 480, 2655, 375, A::Centre, 18},
                   {u"Label7", u"V. 1.96", 1560, 840, 2655, 255, A::Right, 8.25},
                   {u"Label6", u"1999-2000", 1560, 1080, 2655, 255, A::Centre, 8.25},
                   {u"Label2", nullptr, 1560, 1320, 2655, 375, A::Centre, 9.75},
                   {u"Label3", nullptr, 1560, 1800, 2655, 375, A::Centre, 9.75},
                   {u"Label4", nullptr, 1560, 2280, 2655, 375, A::Centre, 9.75},
                   {u"Label5", nullptr, 1560, 2640, 2655, 255, A::Left, 9.75},
                   {u"Label8", nullptr, 1560, 3000, 2655, 255, A::Left, 9.75},
               },
               true);
}

TEST(AboutPage, Build180) {
  const AboutPage page = aboutPage(Build::V180);
  expectCommon(page);
  EXPECT_FALSE(page.backColor.has_value());
  expectLabels(page,
               {
                   {u"Label1", u"GridPick", 1560, 480, 2655, 375, A::Centre, 14.25},
                   {u"Label7", u"V. 1.80", 1560, 840, 2655, 255, A::Right, 8.25},
                   {u"Label6", u"1999", 1560, 1080, 2655, 255, A::Centre, 8.25},
                   {u"Label2", nullptr, 1560, 1320, 2655, 375, A::Centre, 9.75},
                   {u"Label3", nullptr, 1560, 1800, 2655, 375, A::Centre, 9.75},
                   {u"Label4", nullptr, 1560, 2280, 2655, 375, A::Centre, 9.75},
                   {u"Label5", nullptr, 1560, 2640, 2655, 375, A::Centre, 9.75},
               },
               false);
  // Looking up a name the page lacks gives a null pointer.
  EXPECT_EQ(page.label(u"Label8"), nullptr);
  // The maker's lines are the same in both builds.
  const AboutPage later = aboutPage(Build::V196);
  // The rows above only required these texts to be non-empty, so this comparison is what catches
  // wording that differs between builds. Label8 is left out because 1.80 has no such label.
  for (const char16_t* name : {u"Label2", u"Label3", u"Label4", u"Label5"})
    EXPECT_EQ(page.label(name)->text, later.label(name)->text);
}

TEST(AboutProperty, AnyVariantReadsBackWithOneNotice) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  const std::u16string textBefore = g.Text2.text();
  // Empty, Null and Nothing are listed separately, and the fractions in 36525.5 and -1.25 would
  // expose any rounding on the way through the property.
  const Variant values[] = {Variant::i2(7),           Variant(u"anything"),
                            Variant(),                Variant::null(),
                            Variant::date(36525.5),   Variant::r8(-1.25),
                            Variant::boolean(true),   Variant::object(std::make_shared<Font>()),
                            Variant::nothing()};
  for (const Variant& v : values) {
    SCOPED_TRACE(headless::Form::formatValue(v));
    // Without clearing, notices from earlier passes would pile up and the one-line comparison
    // below would fail from the second value on.
    form.clearTrace();
    g.letAbout(v);
    EXPECT_EQ(g.getAbout(), v);
    // The whole trace is compared after the read, so a notice raised by the getter would fail here
    // too.
    EXPECT_EQ(form.traceLines(), std::vector<std::string>{"notice About"});
  }
  // Storing a value in About must leave the visible text as it was.
  EXPECT_EQ(g.Text2.text(), textBefore);
}

TEST(AboutProperty, PropertyPages) {
  EXPECT_EQ(GridPick::propertyPages(),
            (std::vector<std::u16string>{u"StandardColor", u"StandardFont", u"StandardPicture", u"About"}));
  struct Case { const char16_t* property; const char16_t* page; };
  // The lower-case "about" shows that letter case is ignored for that name, and BoundText shows
  // that a property without a page gives an empty string.
  for (const Case& c : {Case{u"About", u"About"}, Case{u"about", u"About"},
                        Case{u"ListBackColor", u"StandardColor"}, Case{u"ListHeadFont", u"StandardFont"},
                        Case{u"MouseIcon", u"StandardPicture"}, Case{u"BoundText", u""}}) {
    SCOPED_TRACE(utf8(c.property));
    EXPECT_EQ(propertyPageFor(c.property), c.page);
  }
}

}  // namespace
}  // namespace gp
