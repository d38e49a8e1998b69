// Operator names mapped onto the host tree.

#include "devices/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "device_fixture.h"

namespace {
class HostNames : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_EQ(::mkdir("Docs", 0755), 0);
    writeFile("Docs/Memo.Txt", "");
    writeFile("Mixed.Txt", "");
    writeFile("ab.TXT", "");  // two case variants of one name, and an exact spelling
    writeFile("Ab.txt", "");
    writeFile("EXACT.TXT", "");
    writeFile("exact.txt", "");
  }
};

struct MappingCase {
  std::string typed;
  std::string path;
};

TEST_F(HostNames, TypedNamesMapOntoTheTree) {
  const std::string here = dir_.substr(dir_.rfind('/') + 1);
  std::string typedHere = here;
  std::transform(here.begin(), here.end(), typedHere.begin(), ::toupper);
  const MappingCase cases[] = {
      {"C:\\DOC\\MEMO.TXT", "/doc/memo.txt"},  // drive and separator: the root
      {"A:REPORT.KVP", "report.kvp"},          // drive alone: the working directory
      {"\\TMP", "/tmp"},                       // separator alone: the root
      {"C:", "."},
      {"C:\\", "/"},
      {"..\\X", "../x"},
      {"..\\" + typedHere + "\\MIXED.TXT", "../" + here + "/Mixed.Txt"},  // ".." as usual
      {"DOCS\\MEMO.TXT", "Docs/Memo.Txt"},         // each component without regard to case
      {"docs/memo.txt", "Docs/Memo.Txt"},          // "/" separates too
      {"DOCS\\\\.\\MEMO.TXT", "Docs/./Memo.Txt"},  // empty components vanish, "." stays
      {"DOCS\\NEW.KVP", "Docs/new.kvp"},           // a file still to be made: lower case
      {"NEWDIR\\NEW.KVP", "newdir/new.kvp"},
      {"AB.TXT", "Ab.txt"},  // several variants: the first in byte order
      {"ab.TXT", "ab.TXT"},  // an exact match wins
      {"EXACT.TXT", "EXACT.TXT"},
      {"exact.txt", "exact.txt"},
      {"Exact.Txt", "EXACT.TXT"},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(mapOperatorName(Text(c.typed)).path, c.path) << c.typed;
  }
}

TEST_F(HostNames, FullNameIsAbsoluteAndInCapitals) {
  std::string expected = dir_ + "/DOCS/MEMO.TXT";
  std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
  for (const char* typed : {"DOCS\\MEMO.TXT", "docs\\..\\DOCS\\.\\memo.txt", "A:DOCS/MEMO.TXT"}) {
    EXPECT_EQ(mapOperatorName(typed).fullName, expected) << typed;
  }
  EXPECT_EQ(mapOperatorName("\\..\\TMP").fullName, "/TMP");
}

TEST_F(HostNames, ForbiddenCharactersAreBadNamesBeforeTheHostIsAsked) {
  for (const char* typed : {"*.*", "A?", "A\"", "A+", "A,", "A;", "A<", "A=", "A>", "A[", "A]",
                            "A|", "AB:", ":A", "1:A", "A\x1f",
                            "A\x7f"
                            "B:"}) {
    EXPECT_EQ(raisedError([&] { mapOperatorName(typed); }), 64) << typed;
  }
  EXPECT_EQ(raisedError([&] { mapOperatorName(""); }), 52);
  EXPECT_EQ(raisedError([&] {
              mapOperatorName(
                  "z:A\x80\xff"
                  "B.C D");
            }),
            0);
}
}  // namespace
