// Encoded names and what they become.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "demangle.h"

namespace {

std::string Demangle(const std::string& name) {
  char out[kDemangledMax + 1];
  std::memset(out, 'X', sizeof out);
  DemangleName(name.c_str(), out);
  return out;
}

TEST(Demangle, Examples) {
  struct Case {
    const char* name;
    const char* result;
  } const cases[] = {
      {"@TMessageBar@SetText$qpxc", "TMessageBar::SetText(const char*)"},
      {"@TDialog@Execute$qv", "TDialog::Execute(void)"},
      {"@TSeparatorGadget@$bctr$qii", "TSeparatorGadget::TSeparatorGadget(int,int)"},
      {"@TApplication@$bdtr$qv", "TApplication::~TApplication(void)"},
      {"@TLayoutWindow@RemoveChildLayoutMetrics$qr7TWindow", "TLayoutWindow::RemoveChildLayoutMetrics(TWindow&)"},
      {"@Foo@Bar$xqv", "Foo::Bar(void) const"},
      {"@TPoint@$badd$qrx6TPoint", "TPoint::operator +(const TPoint&)"},
      {"@TRect@$bror$qrx5TRect", "TRect::operator |=(const TRect&)"},
      {"@TA@$bdele$qpv", "TA::operator delete(void*)"},
      {"@TA@$bsubs$qi", "TA::operator [](int)"},
      {"@TA@$bnwa$qui", "TA::operator new[](uint)"},
      {"@TA@f$qucdlzv", "TA::f(uchar,double,long,void)"},
      {"@TA@f$qppc", "TA::f(char**)"},
      {"@TA@f$qri", "TA::f(int&)"},
      {"@TA@f$q10TNameSpace", "TA::f(TNameSpace)"},
      {"@TA@f$q6Out@In", "TA::f(Out::In)"},
      {"@TA@f$qit2", "TA::f(int,int,int)"},
      {"@TA@f$qpqv$v", "TA::f(void(*),void)"},
      {"@TA@f$qiy", "TA::f(int,)"},  // an unknown code leaves an empty argument
      {"@TA@$bunknown@g$qv", "TA::::g(void)"},
      {"@Plain", "Plain"},
      {"@TA@f$q9Short", "@TA@f$q9Short"},  // a class name cut short: the name itself
      {"@TA@$bctr", "@TA@$bctr"},          // a constructor without arguments
  };
  for (const Case& c : cases) EXPECT_EQ(Demangle(c.name), c.result) << c.name;
}

TEST(Demangle, LimitsKeepEveryResultWithin80Characters) {
  // 81 characters or more: the name itself, cut to 80, even when decodable.
  std::string longName = "@TA@" + std::string(73, 'f') + "$qv";
  ASSERT_EQ(longName.size(), 80u);
  // (80 characters decode; the prototype is too long and shrinks.)
  EXPECT_EQ(Demangle(longName), "TA::" + std::string(73, 'f') + "()");
  std::string tooLong = "@TA@" + std::string(74, 'f') + "$qv";
  EXPECT_EQ(Demangle(tooLong), tooLong.substr(0, 80));
  // A "q" more than 100 characters in.
  std::string farQ = "@" + std::string(120, 'A') + "q";
  EXPECT_EQ(Demangle(farQ), farQ.substr(0, 80));
  // A prototype longer than 80 characters shrinks to its name and "()".
  std::string wide = "@" + std::string(30, 'C') + "@" + std::string(20, 'M') + "$q" + std::string(15, 'i');
  EXPECT_EQ(Demangle(wide), std::string(30, 'C') + "::" + std::string(20, 'M') + "()");
  // Repeated arguments cannot run away.
  EXPECT_EQ(Demangle("@TA@f$qit9t9t9t9t9t9t9t9t9t9t9t9t9t9"), "TA::f()");
  EXPECT_EQ(Demangle("@TA@f$q" + std::string(70, 'i')), "TA::f()");
  // Whatever comes in, the result is terminated within 80 characters.
  for (const std::string& s : {std::string(300, '@'), std::string(300, '$'), "@" + std::string(200, 'q'),
                               std::string("@$") + std::string(90, 'x'), std::string("@A@") + std::string(76, '0')}) {
    EXPECT_LE(Demangle(s).size(), 80u);
  }
}

}  // namespace
