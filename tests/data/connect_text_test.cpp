// Connection strings: their pairs, and the masking of passwords in every form a driver
// manager reads them.
#include "data/connect_text.h"

#include <gtest/gtest.h>

#include "platform/strings.h"

namespace gp {
namespace {

// Runs tables of connection strings through maskPasswords, withoutPasswords and connectSecrets and
// compares whole results, so a change to a pair without a password fails as well. The three must
// agree on which pairs carry a password: masking keeps the key as written and replaces the value,
// the stored form drops the pair, and the secrets are the values themselves. scrubSecrets then
// takes that list and blanks the same values in free text.
TEST(ConnectText, PasswordsAreMaskedAndTheRestStaysAsWritten) {
  struct Case {
    const char16_t* connect;
    const char16_t* masked;
  };
  // Inside braces a semicolon is part of the value and }} stands for one brace, so {a;b}}c} is a
  // single value and DSN=x after it survives. A brace that is not closed takes the rest of the
  // string with it, DSN=x included.
  const Case cases[] = {
      {u"ODBC;DSN=x;UID=u;PWD=s3cret", u"ODBC;DSN=x;UID=u;PWD=****"},
      {u"ODBC;DSN=x;pwd=s3cret;UID=u", u"ODBC;DSN=x;pwd=****;UID=u"},
      {u"ODBC;Password = s3cret ;DSN=x", u"ODBC;Password =****;DSN=x"},
      {u"ODBC;PWD={a;b}}c};DSN=x", u"ODBC;PWD=****;DSN=x"},
      {u"ODBC;PWD={unclosed;DSN=x", u"ODBC;PWD=****"},
      {u"PWD=one;Password=two", u"PWD=****;Password=****"},
      {u"ODBC;DSN=x;PWD=", u"ODBC;DSN=x;PWD=****"},
      {u"ODBC;DSN=x;UID=pwd", u"ODBC;DSN=x;UID=pwd"},
      {u"Access", u"Access"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(maskPasswords(c.connect)), utf8(c.masked)) << utf8(c.connect);
}

TEST(ConnectText, StoredWithoutPasswords) {
  struct Case {
    const char16_t* connect;
    const char16_t* stored;
  };
  // A dropped pair takes one separator along, so no stray semicolon is left at the end or in the
  // middle.
  const Case cases[] = {
      {u"ODBC;DSN=x;UID=u;PWD=s3cret", u"ODBC;DSN=x;UID=u"},
      {u"ODBC;PWD={a;b}}c};DSN=x", u"ODBC;DSN=x"},
      {u"ODBC;DSN=x;Password = s ;UID=u", u"ODBC;DSN=x;UID=u"},
      {u"PWD=one;Password=two", u""},
      {u"ODBC;DSN=x;UID=pwd", u"ODBC;DSN=x;UID=pwd"},
      {u"Access", u"Access"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(withoutPasswords(c.connect)), utf8(c.stored)) << utf8(c.connect);
}

TEST(ConnectText, ValuesAndSecrets) {
  const std::u16string cs = u"ODBC;DRIVER={PostgreSQL Unicode};Server = db ;PWD={p;w}}x};LoginTimeout=3;pwd=again";
  EXPECT_EQ(connectValue(cs, u"driver"), u"PostgreSQL Unicode");
  EXPECT_EQ(connectValue(cs, u"SERVER"), u"db");
  EXPECT_EQ(connectValue(cs, u"LoginTimeout"), u"3");
  EXPECT_EQ(connectValue(cs, u"UID"), std::nullopt);
  // Secrets come in the order of their pairs and unwrapped: {p;w}}x} gives p;w}x, the form in
  // which a message would show it.
  EXPECT_EQ(connectSecrets(cs), (std::vector<std::u16string>{u"p;w}x", u"again"}));
  EXPECT_EQ(scrubSecrets(u"user again said p;w}x twice: again", connectSecrets(cs)),
            u"user **** said **** twice: ****");
}

// Every pair that carries a password, however its key is written, and a password inside
// a driver's own list of options.
TEST(ConnectText, EveryPairThatCarriesAPasswordIsMaskedStoredWithoutAndScrubbed) {
  struct Case {
    const char16_t* connect;
    const char16_t* masked;
    const char16_t* stored;
    std::vector<std::u16string> secrets;
  };
  // A password inside an option list yields two secrets, the whole list first and then the inner
  // value with its quotes and backslash removed. In the last row the word password is a value and
  // not a key, so nothing changes.
  const Case cases[] = {
      {u"ODBC;DSN=x;\tPWD=s3cret", u"ODBC;DSN=x;\tPWD=****", u"ODBC;DSN=x", {u"s3cret"}},
      {u"ODBC;DSN=x; pwd \t=s3cret;UID=u", u"ODBC;DSN=x; pwd \t=****;UID=u", u"ODBC;DSN=x;UID=u", {u"s3cret"}},
      {u"ODBC;PassWord=s3cret;DSN=x", u"ODBC;PassWord=****;DSN=x", u"ODBC;DSN=x", {u"s3cret"}},
      {u"ODBC;DSN=x;sslpassword=k3y", u"ODBC;DSN=x;sslpassword=****", u"ODBC;DSN=x", {u"k3y"}},
      {u"ODBC;DSN=x;pqopt={sslmode=require password=s3cret};UID=u", u"ODBC;DSN=x;pqopt=****;UID=u",
       u"ODBC;DSN=x;UID=u", {u"sslmode=require password=s3cret", u"s3cret"}},
      {u"ODBC;D5={password = 'a b\\'c'}", u"ODBC;D5=****", u"ODBC", {u"password = 'a b\\'c'", u"a b'c"}},
      {u"ODBC;DSN=x;UID=password", u"ODBC;DSN=x;UID=password", u"ODBC;DSN=x;UID=password", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.connect));
    EXPECT_EQ(utf8(maskPasswords(c.connect)), utf8(c.masked));
    EXPECT_EQ(utf8(withoutPasswords(c.connect)), utf8(c.stored));
    EXPECT_EQ(connectSecrets(c.connect), c.secrets);
  }
}

}  // namespace
}  // namespace gp
