// Operator names mapped onto the host tree.

#include "devices/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "device_fixture.h"
#include "devices/directory_listing.h"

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
    ASSERT_EQ(::mkdir("DATA", 0755), 0);
    ASSERT_EQ(::mkdir("data", 0755), 0);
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
      {"Exact.Txt", "exact.txt"},  // no exact match: the lower case the program makes
      {"Data/X", "data/x"},        // every part the same way: the directory in lower case first
      {"DATA/X", "DATA/x"},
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
// Typed names are code page 437; the host's names are in the locale's character set. Each
// component crosses before the lookup; capitals are a to z only.
TEST_F(HostNames, TypedNamesCrossToTheHostsCharacterSet) {
  writeFile("caf\xC3\xA9.txt", "");  // café in UTF-8
  writeFile("n\xE9.txt", "");        // né in Latin-1
  const struct {
    const char* codeset;
    std::string typed;
    std::string path;
  } cases[] = {
      {"UTF-8", "CAF\x82.TXT", "caf\xC3\xA9.txt"},
      {"UTF-8", "NEW\x82\x9A.KVP", "new\xC3\xA9\xC3\x9C.kvp"},  // to be made: é Ü as they are
      {"UTF-8", "CAF\x90.TXT", "caf\xC3\x89.txt"},              // É is no capital of é: not found
      {"ISO-8859-1", "N\x82.TXT", "n\xE9.txt"},
      {"ANSI_X3.4-1968", "CAF\xC3\xA9.TXT", "caf\xC3\xA9.txt"},  // the C locale: bytes pass
      {"ANSI_X3.4-1968", "CAF\x82.TXT", "caf\x82.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapOperatorName(Text(c.typed), HostEncoding(c.codeset)).path, c.path)
        << c.codeset << " " << c.typed;
  }
}

// Listings show the host's names in code page 437, "?" for what has no glyph there; masks
// match those shown names, a "?" of the mask standing for one character whatever its bytes.
TEST_F(HostNames, ListingsShowHostNamesInCodePage437) {
  ::unlink("Mixed.Txt");
  for (const char* name : {"ab.TXT", "Ab.txt", "EXACT.TXT", "exact.txt"}) ::unlink(name);
  writeFile("caf\xC3\xA9.txt", "");
  writeFile("\xE2\x82\xAC.txt", "");  // the euro sign: no glyph in code page 437
  writeFile("\xFF.txt", "");          // no UTF-8 at all
  const HostEncoding utf8("UTF-8");
  const auto names = [&](std::string_view mask) {
    std::vector<std::string> shown;
    for (const ListedEntry& entry : listDirectory(mask, utf8)) shown.push_back(entry.name);
    return shown;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names("*.TXT"), (Names{"?.TXT", "?.TXT", "CAF\x82.TXT"}));
  EXPECT_EQ(names("CAF?.TXT"), Names{"CAF\x82.TXT"});
  EXPECT_EQ(names("?.TXT"), (Names{"?.TXT", "?.TXT"}));
  EXPECT_EQ(names("DOCS\\*"), Names{"MEMO.TXT"});
  // The C locale shows the bytes, but never a control byte.
  writeFile("tab\t.txt", "");
  const std::vector<ListedEntry> bytes = listDirectory("T*", HostEncoding("ANSI_X3.4-1968"));
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].name, "TAB?.TXT");
}
}  // namespace
