// SPDX-License-Identifier: GPL-3.0-or-later
// The table codec: byte-exact round trips, hostile counts, refused saves, and
// the exports read back by python3's csv and html.parser.
#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures.h"
#include "gametext.h"
#include "table/cell_edit.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::table;
using namespace vantrel::test;

namespace {

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

TableGrid Load(const std::string& path, LoadResult* result = nullptr) {
  TableGrid g;
  LoadResult r = LoadTable(path, g);
  EXPECT_TRUE(r.Succeeded()) << r.First(Grade::kFatal);
  if (result) *result = r;
  return g;
}

}  // namespace

TEST(TableCodec, ThirteenByteExample) {
  TempDir d;
  const std::string bytes = Unhex("01 00 00 00 02 00 03 00 61 62 63 00 00");
  WriteAll(d / "t", bytes);
  LoadResult r;
  TableGrid g = Load(d / "t", &r);
  EXPECT_EQ(r.row_count, 1);
  EXPECT_EQ(g.cols, 3);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.Cell(0, 0), "2");
  EXPECT_EQ(g.Cell(0, 1), "abc");
  EXPECT_EQ(g.Cell(0, 2), "");
  std::string error;
  ASSERT_TRUE(Succeeded(SaveTable(d / "out", g), error)) << error;
  EXPECT_EQ(Hex(ReadAll(d / "out")), Hex(bytes));
}

TEST(TableCodec, RaggedRowsLineFeedsAndEmptyTables) {
  TempDir d;
  const std::string bytes = TableFile({{"a", "b\nc", ""}, {}, {"only"}, {"x", "y", "z", "w\r\nv"}});
  WriteAll(d / "t", bytes);
  TableGrid g = Load(d / "t");
  EXPECT_EQ(g.cols, 5);
  EXPECT_EQ(g.RowCount(), 4);
  EXPECT_EQ(g.Cell(1, 0), "0");  // N = 0: the count and nothing else
  EXPECT_EQ(g.Cell(0, 2), "b\nc");
  // Text typed right of a short row is not saved.
  g.SetCell(2, 3, "typed beyond N");
  std::string error;
  ASSERT_TRUE(Succeeded(SaveTable(d / "out", g), error));
  EXPECT_TRUE(ReadAll(d / "out") == bytes);
  // No rows: one empty grid row and the counter at 0.
  WriteAll(d / "empty", Unhex("00 00 00 00"));
  LoadResult r;
  TableGrid e = Load(d / "empty", &r);
  EXPECT_EQ(r.row_count, 0);
  EXPECT_EQ(e.RowCount(), 1);
  EXPECT_EQ(e.cols, 2);
  // Its one grid row has no count: saving is refused and writes nothing.
  EXPECT_FALSE(Succeeded(SaveTable(d / "empty", e), error));
  EXPECT_EQ(error, "'' is not a valid integer value (row 1)");
  EXPECT_EQ(Hex(ReadAll(d / "empty")), "00 00 00 00");
  // A second, narrower table starts from two columns.
  WriteAll(d / "narrow", TableFile({{"n"}}));
  LoadTable(d / "narrow", g);
  EXPECT_EQ(g.cols, 2);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.Cell(0, 3), "");
}

TEST(TableCodec, HostileCountsAreRefusedQuickly) {
  TempDir d;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"two billion rows", Le32(0x7FFFFFFF) + Le16(0), "announces 2147483647 rows"},
      {"rows cut short", TableFile({{"a"}, {"b"}}).substr(0, 12), "row 2"},
      {"fields beyond the end", Le32(1) + Le16(65535) + Le16(1) + "x", "announces 65535 fields"},
      {"text beyond the end", Le32(1) + Le16(1) + Le16(60000) + "short", "announces 60000 bytes"},
      {"too short", "ab", "too short"},
  };
  for (const Case& c : cases) {
    WriteAll(d / "bad", c.bytes);
    TableGrid g;
    g.SetCell(0, 0, "left from before");
    const LoadResult r = LoadTable(d / "bad", g);
    EXPECT_FALSE(r.Succeeded()) << c.name;
    EXPECT_NE(r.First(Grade::kFatal).find(d / "bad"), std::string::npos) << r.First(Grade::kFatal);
    EXPECT_NE(r.First(Grade::kFatal).find(c.says), std::string::npos) << c.name << ": " << r.First(Grade::kFatal);
    EXPECT_EQ(g.RowCount(), 1);  // an empty grid after a failed load
    EXPECT_EQ(g.Cell(0, 0), "");
  }
  TableGrid g;
  EXPECT_EQ(LoadTable(d / "missing", g).First(Grade::kFatal), "Cannot open file " + (d / "missing"));
  // A negative row count means no rows.
  WriteAll(d / "neg", Le32(0xFFFFFFFF));
  LoadResult r;
  Load(d / "neg", &r);
  EXPECT_EQ(r.row_count, -1);
}

TEST(TableCodec, SavesThatCannotBeRightAreRefused) {
  TempDir d;
  WriteAll(d / "keep", "the earlier table");
  TableGrid g;
  g.SetCell(0, 0, "1");
  g.SetCell(0, 1, std::string(70000, 'x'));
  std::string error;
  EXPECT_FALSE(Succeeded(SaveTable(d / "keep", g), error));
  EXPECT_NE(error.find("65535"), std::string::npos);
  g.SetCell(0, 1, "fine");
  g.SetCell(1, 0, "two");
  EXPECT_FALSE(Succeeded(SaveTable(d / "keep", g), error));
  EXPECT_EQ(error, "'two' is not a valid integer value (row 2)");
  EXPECT_EQ(ReadAll(d / "keep"), "the earlier table");
  EXPECT_FALSE(Succeeded(SaveTable(d / "nofolder/t", g), error));
  // A count cell is written by its low 16 bits, with that many fields.
  TableGrid h;
  h.SetCell(0, 0, "65537");
  h.SetCell(0, 1, "a");
  ASSERT_TRUE(Succeeded(SaveTable(d / "low", h), error));
  EXPECT_EQ(Hex(ReadAll(d / "low")), "01 00 00 00 01 00 01 00 61");
}

TEST(TableExport, CsvReadsBackInPython) {
  if (!HaveProgram("python3")) GTEST_SKIP();
  TempDir d;
  const std::vector<std::vector<std::string>> rows = {{"plain", "with, comma", "say \"hi\""},
                                                      {"cr\rin", "lf\nin", "crlf\r\nin"},
                                                      {"", "last", "caf\xE9"},
                                                      {"<b>", "&amp;", "trailing space "}};
  WriteAll(d / "t", TableFile(rows));
  const TableGrid g = Load(d / "t");
  std::string error;
  ASSERT_TRUE(Succeeded(WriteExport(d / "t.csv", ExportCsv(g)), error));
  const std::string csv = ReadAll(d / "t.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "3,plain,\"with, comma\",\"say \"\"hi\"\"\"");
  RunResult py = Shell(
      "python3 -c \"import csv,sys,json; f=open(sys.argv[1],newline='',encoding='cp1252'); "
      "print(json.dumps(list(csv.reader(f))))\" '" +
      (d / "t.csv") + "'");
  ASSERT_EQ(py.status, 0) << py.err;
  // Expected: the grid's cells, column 0 the count, decoded as the page shows them.
  std::string want = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    want += r ? ", [\"3\"" : "[\"3\"";
    for (const std::string& cell : rows[r]) {
      std::string j;
      for (unsigned char c : cell) {
        if (c == '"')
          j += "\\\"";
        else if (c == '\\')
          j += "\\\\";
        else if (c == '\n')
          j += "\\n";
        else if (c == '\r')
          j += "\\r";
        else if (c == 0xE9)
          j += "\\u00e9";
        else
          j += char(c);
      }
      want += ", \"" + j + "\"";
    }
    want += "]";
  }
  want += "]\n";
  EXPECT_EQ(py.out, want);
}

TEST(TableExport, HtmlShowsTheTextsAndNothingElse) {
  if (!HaveProgram("python3")) GTEST_SKIP();
  TempDir d;
  const std::vector<std::vector<std::string>> rows = {
      {"<script>alert(1)</script>", "a & b", "x > y"}, {"cr\rbreak", "", "lf\nstays"}, {"<br>", "&lt;", "ok"}};
  WriteAll(d / "t", TableFile(rows));
  const TableGrid g = Load(d / "t");
  const std::string html = ExportHtml(g, {true, "D4D0C8"});
  EXPECT_EQ(html.substr(0, html.find("\r\n")),
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">");
  EXPECT_NE(html.find("<td bgcolor=\"#D4D0C8\"><b>3</b></td>"), std::string::npos);  // fixed first row
  EXPECT_NE(html.find("<td bgcolor=\"#D4D0C8\">3</td>"), std::string::npos);         // fixed column
  std::string error;
  ASSERT_TRUE(Succeeded(WriteExport(d / "t.htm", html), error));
  // The parser sees only table markup; each cell's text comes back (a <br> read as CR).
  const char* script = R"PY(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True); self.rows=[]; self.cell=None; self.tags=set()
    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == 'tr': self.rows.append([])
        elif tag == 'td': self.cell = ''
        elif tag == 'br' and self.cell is not None: self.cell += '\r'
    def handle_endtag(self, tag):
        if tag == 'td': self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding='cp1252').read())
print(json.dumps({'tags': sorted(p.tags), 'rows': p.rows}))
)PY";
  WriteAll(d / "p.py", script);
  RunResult py = RunProgram({"python3", d / "p.py", d / "t.htm"});
  ASSERT_EQ(py.status, 0) << py.err;
  EXPECT_NE(py.out.find("\"tags\": [\"b\", \"br\", \"table\", \"td\", \"tr\"]"), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("[\"3\", \"<script>alert(1)</script>\", \"a & b\", \"x > y\"]"), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("[\"3\", \"cr\\rbreak\", \"\\r\", \"lf\\nstays\"]"), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("[\"3\", \"<br>\", \"&lt;\", \"ok\"]"), std::string::npos) << py.out;
  EXPECT_FALSE(Succeeded(WriteExport(d / "nofolder/x.htm", html), error));
  EXPECT_EQ(error, "Cannot Create file " + (d / "nofolder/x.htm"));
}

TEST(TableCli, ResaveAndExports) {
  TempDir d;
  const std::string bytes = TableFile({{"a", "b"}, {"c"}});
  WriteAll(d / "t", bytes);
  EXPECT_EQ(RunProgram({Cli(), "table", "resave", d / "t", d / "t2"}).status, 0);
  EXPECT_TRUE(ReadAll(d / "t2") == bytes);
  EXPECT_EQ(RunProgram({Cli(), "table", "csv", d / "t", d / "t.csv"}).status, 0);
  EXPECT_EQ(ReadAll(d / "t.csv"), "2,a,b\r\n1,c,\"\"\r\n");
  EXPECT_EQ(RunProgram({Cli(), "table", "html", d / "t", d / "t.htm"}).status, 0);
  EXPECT_EQ(ReadAll(d / "t.htm").substr(0, 6), "<table");
  WriteAll(d / "bad", Le32(1000));
  RunResult bad = RunProgram({Cli(), "table", "csv", d / "bad", d / "x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("announces 1000 rows"), std::string::npos);
  EXPECT_FALSE(Exists(d / "x"));
}

TEST(TableImport, CsvAsASpreadsheetSavesItImportsAsMeant) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::vector<std::string>> rows;  // the table's rows (fields after the count)
    std::string refused;                         // part of the refusal, "" when it imports
  };
  const std::vector<Case> cases = {
      {"as exported", "2,a,b\r\n0,\"\"\r\n", {{"a", "b"}, {}}, ""},
      {"a changed text, quotes, commas, line ends in cells",
       "2,\"say \"\"hi\"\", friend\",\"two\r\nlines\"\r\n1,\"lf\nonly\"\r\n",
       {{"say \"hi\", friend", "two\r\nlines"}, {"lf\nonly"}},
       ""},
      {"an added row, LF line ends, a trailing empty line", "1,a\n2,b,c\n\n", {{"a"}, {"b", "c"}}, ""},
      {"cells right of the count ignored", "1,a,junk,\"\"\r\n", {{"a"}}, ""},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "1,x\r\n",
       {{"x"}},
       ""},
      {"semicolons on every line", "2;a;b\r\n1;\"c;d\"\r\n", {{"a", "b"}, {"c;d"}}, ""},
      {"a first row of no cells, then semicolons", "0\r\n2;a,b;c\r\n", {{}, {"a,b", "c"}}, ""},
      {"a first row of no cells, then tabs", "\"0\"\n1\ta;b\n", {{}, {"a;b"}}, ""},
      {"semicolons, with a comma in an unquoted cell", "2;a,b;c\r\n1;d\r\n", {{"a,b", "c"}, {"d"}}, ""},
      {"a quoted count, tabs", "\"2\"\t\"a\"\tb\r\n\"0\"\r\n", {{"a", "b"}, {}}, ""},
      {"CR alone ends a line", "1,a\r1,b\r", {{"a"}, {"b"}}, ""},
      {"blanks around a count", " 1 ,a\r\n", {{"a"}}, ""},
      {"bytes of the game's code page kept", "1,caf\xE9\r\n", {{"caf\xE9"}}, ""},
      {"a count that is not a number", "1,a\r\nx,b\r\n", {}, "line 2: the count 'x' is not a number"},
      {"a count larger than the cells", "1,a\r\n3,a,b\r\n", {}, "line 2: the count says 3 fields, the line has 2"},
      {"an empty line between rows", "1,a\r\n\r\n1,b\r\n", {}, "line 2: the count '' is not a number"},
      {"a text over 65535 bytes", "1," + std::string(65536, 'a') + "\r\n", {}, "line 1, field 1: the text is 65536"},
      {"nothing but empty lines", "\r\n\r\n", {}, "holds no rows"},
      {"rows of cleared cells at the end (Excel)", "1,a\r\n1,b\r\n,,,\r\n,,,\r\n", {{"a"}, {"b"}}, ""},
      {"cleared cells between rows: an empty line", "1,a\r\n,,\r\n1,b\r\n", {}, "line 2: the count '' is not a"},
      {"Excel's sep= line", "sep=;\r\n2;a,b;c\r\n", {{"a,b", "c"}}, ""},
      {"sep= names a tab", "sep=\t\n1\ta;b\n", {{"a;b"}}, ""},
      {"a count refused after sep= names its line", "sep=;\r\n1;a\r\nx;b\r\n", {}, "line 3: the count 'x'"},
      {"a quote never closed", "1,a\r\n1,\"open\r\nstill\r\n", {}, "line 2: a quoted cell is not closed"},
      {"the line number counts lines inside cells", "1,\"a\nb\"\r\n-1,x\r\n", {}, "line 3: the count '-1'"},
  };
  for (const Case& c : cases) {
    TableGrid g;
    const LoadResult r = ImportCsv(c.csv, "in.csv", g);
    if (!c.refused.empty()) {
      EXPECT_TRUE(r.Fatal()) << c.what;
      EXPECT_NE(r.First(Grade::kFatal).find(c.refused), std::string::npos) << c.what << ": " << r.First(Grade::kFatal);
      continue;
    }
    ASSERT_TRUE(r.Succeeded()) << c.what << ": " << r.First(Grade::kFatal);
    std::string bytes;
    ASSERT_TRUE(EncodeTable(g, bytes).Succeeded()) << c.what;
    EXPECT_EQ(Hex(bytes), Hex(TableFile(c.rows))) << c.what;
  }
}

TEST(TableImport, CsvRoundTripGivesTheTableBytesBackAndTheCliWritesNothingOnARefusal) {
  const std::vector<std::string> tables = {
      TableFile({{"a", "b\nc", ""}, {}, {"only"}, {"x", "y", "z", "w\r\nv"}}),
      TableFile({{"plain", "with, comma", "say \"hi\""}, {"cr\rin", "lf\nin", "crlf\r\nin"}, {"", "last", "caf\xE9"}}),
      TableFile({{"semi;colon", ";"}, {"\"", "\"\"", " "}}),
      TableFile({{std::string(65535, 'q')}}),
  };
  TempDir d;
  for (size_t i = 0; i < tables.size(); ++i) {
    WriteAll(d / "t", tables[i]);
    const TableGrid g = Load(d / "t");
    TableGrid back;
    ASSERT_TRUE(ImportCsv(ExportCsv(g), "t.csv", back).Succeeded()) << i;
    std::string bytes;
    ASSERT_TRUE(EncodeTable(back, bytes).Succeeded()) << i;
    EXPECT_TRUE(bytes == tables[i]) << i;
    // The same through the command line.
    ASSERT_EQ(RunProgram({Cli(), "table", "csv", d / "t", d / "t.csv"}).status, 0);
    const RunResult imported = RunProgram({Cli(), "table", "import", d / "t.csv", d / "u"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(ReadAll(d / "u") == tables[i]) << i;
  }
  // A CSV written by python3's csv module (minimal quoting, LF line ends) imports.
  if (HaveProgram("python3")) {
    const RunResult py = Shell(
        "python3 -c \"import csv,sys; w=csv.writer(open(sys.argv[1],'w',newline=''),lineterminator='\\n'); "
        "w.writerow(['2','a, b','c\\\"d']); w.writerow(['1','x\\ny'])\" '" +
        (d / "py.csv") + "'");
    ASSERT_EQ(py.status, 0) << py.err;
    ASSERT_EQ(RunProgram({Cli(), "table", "import", d / "py.csv", d / "py"}).status, 0);
    EXPECT_EQ(Hex(ReadAll(d / "py")), Hex(TableFile({{"a, b", "c\"d"}, {"x\ny"}})));
  }
  // A refusal names the line and writes nothing.
  WriteAll(d / "bad.csv", "1,a\r\n2,b\r\n");
  WriteAll(d / "kept", "the earlier table");
  const RunResult bad = RunProgram({Cli(), "table", "import", d / "bad.csv", d / "kept"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
  EXPECT_EQ(ReadAll(d / "kept"), "the earlier table");
}

namespace {
// UTF-8 text as UTF-16 with its byte-order mark (BMP characters only).
std::string Utf16(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    const auto b = uint8_t(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
    for (int k = 1; k < n; ++k) c = c << 6 | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
    i += size_t(n);
    const char hi = char(c >> 8), lo = char(c & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}
}  // namespace

TEST(TableImport, CodePageReadsUtf8AndRefusesWhatThePageCannotHold) {
  struct Case {
    const char* what;
    CodePage page;
    std::string csv;   // UTF-8
    std::string text;  // the one field's game bytes, "" when refused
    std::string refused;
  };
  const std::vector<Case> cases = {
      {"Cyrillic into 1251", CodePage::Windows1251, "1,\xD0\x96\xD1\x83\xD0\xBA \xE2\x82\xAC\r\n", "\xC6\xF3\xEA \x88",
       ""},
      {"accents and the euro into 1252", CodePage::Windows1252, "1,caf\xC3\xA9 \xE2\x82\xAC\r\n", "caf\xE9 \x80", ""},
      {"Cyrillic into 1252", CodePage::Windows1252, "1,a\r\n1,\"x\ny\xD0\x96\"\r\n", "",
       "line 3: the character U+0416 has no place in code page 1252"},
      {"a character beyond the BMP", CodePage::Windows1251, "1,\xF0\x9F\x98\x80\r\n", "", "U+1F600 has no place"},
      // LibreOffice's UTF-8 for bytes the page leaves undefined: U+F100 + the byte.
      {"1252's undefined 0x81 and 0x9D as LibreOffice saves them", CodePage::Windows1252,
       "1,a\xEF\x86\x81"
       "b\xEF\x86\x9D\r\n",
       "a\x81"
       "b\x9D",
       ""},
      {"1251's undefined 0x98", CodePage::Windows1251, "1,\xEF\x86\x98\r\n", "\x98", ""},
      {"a byte the page does define is not taken so", CodePage::Windows1252, "1,\xEF\x86\xA9\r\n", "",
       "U+F1A9 has no place"},
      // Not UTF-8: bytes already in the page, as a spreadsheet saves "CSV" in the system's ANSI page.
      {"bytes that are not UTF-8", CodePage::Windows1251, "1,caf\xE9\r\n", "caf\xE9", ""},
      {"an overlong form", CodePage::Windows1252, "1,\xC0\xAF\r\n", "\xC0\xAF", ""},
      // UTF-16 with a byte-order mark ("Unicode text": tab-separated), either byte order.
      {"UTF-16 LE with tabs", CodePage::Windows1251, Utf16("1\t\xD0\x96\xD1\x83\xD0\xBA, \xE2\x82\xAC\r\n", false),
       "\xC6\xF3\xEA, \x88", ""},
      {"UTF-16 BE with commas", CodePage::Windows1252, Utf16("1,caf\xC3\xA9\r\n", true), "caf\xE9", ""},
      {"UTF-16 beyond the page", CodePage::Windows1252, Utf16("1\t\xD0\x96\r\n", false), "", "U+0416 has no place"},
      {"a lone surrogate", CodePage::Windows1252,
       std::string("\xFF\xFE"
                   "1\0\t\0\x00\xD8\r\0\n\0",
                   12),
       "", "the UTF-16 text is damaged"},
  };
  for (const Case& c : cases) {
    TableGrid g;
    const LoadResult r = ImportCsv(c.csv, "in.csv", g, c.page);
    if (!c.refused.empty()) {
      EXPECT_TRUE(r.Fatal()) << c.what;
      EXPECT_NE(r.First(Grade::kFatal).find(c.refused), std::string::npos) << c.what << ": " << r.First(Grade::kFatal);
      EXPECT_TRUE(g.rows.size() == 1 && g.rows[0].empty()) << c.what;  // left as a fresh grid
      continue;
    }
    ASSERT_TRUE(r.Succeeded()) << c.what << ": " << r.First(Grade::kFatal);
    ASSERT_EQ(g.rows.size(), 1u) << c.what;
    EXPECT_EQ(Hex(g.rows[0][1]), Hex(c.text)) << c.what;
  }
}

// What spreadsheets save, through the command line: "Unicode text" (UTF-16,
// tab-separated, written here by python's csv module) needs a code page;
// "CSV" in the system's ANSI page is taken as bytes in the page chosen.
TEST(TableImport, SpreadsheetEncodingsThroughTheCli) {
  TempDir d;
  const RunResult py = Shell(
      "python3 -c \"import csv,sys; f=open(sys.argv[1],'w',encoding='utf-16',newline=''); "
      "w=csv.writer(f,delimiter='\\t'); w.writerow(['2','\u0416\u0443\u043a','a, b']); "
      "w.writerow(['1','x\\ty'])\" '" +
      (d / "unicode.txt") + "'");
  ASSERT_EQ(py.status, 0) << py.err;
  const RunResult none = RunProgram({Cli(), "table", "import", d / "unicode.txt", d / "t"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("UTF-16 text: say its code page"), std::string::npos) << none.err;
  ASSERT_EQ(RunProgram({Cli(), "table", "import", d / "unicode.txt", d / "t", "--codepage", "1251"}).status, 0);
  EXPECT_EQ(Hex(ReadAll(d / "t")), Hex(TableFile({{"\xC6\xF3\xEA", "a, b"}, {"x\ty"}})));
  WriteAll(d / "ansi.csv", "1,\xC6\xF3\xEA\r\n");
  ASSERT_EQ(RunProgram({Cli(), "table", "import", d / "ansi.csv", d / "u", "--codepage", "1251"}).status, 0);
  EXPECT_EQ(Hex(ReadAll(d / "u")), Hex(TableFile({{"\xC6\xF3\xEA"}})));
}

TEST(TableImport, CodePageRoundTripThroughTheCliKeepsEveryByte) {
  TempDir d;
  std::string every;
  for (int b = 1; b < 256; ++b) every += char(b);
  const std::string table = TableFile({{every, "\xC6\xF3\xEA"}, {"caf\xE9", ""}});
  WriteAll(d / "t", table);
  for (const char* page : {"1251", "1252"}) {
    ASSERT_EQ(RunProgram({Cli(), "table", "csv", d / "t", d / "t.csv", "--codepage", page}).status, 0) << page;
    const std::string csv = ReadAll(d / "t.csv");
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF") << page;
    const RunResult back = RunProgram({Cli(), "table", "import", d / "t.csv", d / "u", "--codepage", page});
    ASSERT_EQ(back.status, 0) << page << ": " << back.err;
    EXPECT_TRUE(ReadAll(d / "u") == table) << page;
  }
  // python3's own cp1251 codec reads the export the same way (texts with no
  // unassigned bytes, where Python and Windows differ).
  if (HaveProgram("python3")) {
    WriteAll(d / "s", TableFile({{"\xC6\xF3\xEA", "\x88\xB9"}}));
    ASSERT_EQ(RunProgram({Cli(), "table", "csv", d / "s", d / "s.csv", "--codepage", "1251"}).status, 0);
    const RunResult py = Shell(
        "python3 -c \"import sys; t=open(sys.argv[1],encoding='utf-8-sig',newline='').read(); "
        "sys.stdout.buffer.write(t.encode('cp1251'))\" '" +
        (d / "s.csv") + "'");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(Hex(py.out), Hex("2,\xC6\xF3\xEA,\x88\xB9\r\n"));
  }
  // A page the tool does not know, or --codepage where no CSV is read or written.
  EXPECT_EQ(RunProgram({Cli(), "table", "import", d / "t.csv", d / "u", "--codepage", "866"}).status, 64);
  EXPECT_EQ(RunProgram({Cli(), "table", "resave", d / "t", d / "u", "--codepage", "1251"}).status, 64);
}

// The two pages and python3's names for them.
const struct {
  vantrel::CodePage page;
  const char* codec;
} kPythonCodecs[] = {{vantrel::CodePage::Windows1252, "cp1252"}, {vantrel::CodePage::Windows1251, "cp1251"}};

// Every upper byte of both pages against python3's own codecs; a byte Python
// leaves undefined is the C1 control of the same number, as the tables say.
TEST(CodePages, EveryUpperByteAsPython3DecodesIt) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const auto& p : kPythonCodecs) {
    const RunResult py = Shell(std::string("python3 -c \"import sys\n"
                                           "for b in range(128, 256):\n"
                                           "  try: c = bytes([b]).decode('") +
                               p.codec +
                               "')\n"
                               "  except UnicodeDecodeError: c = chr(b)\n"
                               "  print('%04X' % ord(c))\"");
    ASSERT_EQ(py.status, 0) << py.err;
    std::string ours;
    const char16_t* upper = vantrel::UpperHalf(p.page);
    for (int i = 0; i < 128; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X\n", unsigned(upper[i]));
      ours += hex;
      EXPECT_EQ(vantrel::GameByte(upper[i], p.page), 0x80 + i) << p.codec << " byte " << 0x80 + i;
    }
    EXPECT_EQ(ours, py.out) << p.codec;
  }
}

// Names into the game's bytes: every character U+0080-U+00FF, and every
// character of the page's upper half, is stored where python3's encoder of
// the page stores it and refused where it refuses ("... has no place in code
// page 1251"), never mapped to the byte of the same number. The bytes the page
// leaves unassigned stand for the C1 control of their number, as they are read.
TEST(CodePages, NamesEncodeAsPython3EncodesThem) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const auto& p : kPythonCodecs) {
    std::vector<char32_t> chars;
    for (char32_t c = 0x80; c <= 0xFF; ++c) chars.push_back(c);
    for (const char16_t* u = vantrel::UpperHalf(p.page); u != vantrel::UpperHalf(p.page) + 128; ++u)
      chars.push_back(*u);
    std::string list;
    for (char32_t c : chars) list += std::to_string(unsigned(c)) + " ";
    const RunResult py = Shell(std::string("python3 -c \"import sys\n"
                                           "codec = sys.argv[1]\n"
                                           "for c in map(int, sys.argv[2:]):\n"
                                           "  try: print('%02X' % chr(c).encode(codec)[0])\n"
                                           "  except UnicodeEncodeError:\n"
                                           "    try: bytes([c]).decode(codec); print('--')\n"
                                           "    except (UnicodeDecodeError, ValueError): print('%02X' % c)\" ") +
                               p.codec + " " + list);
    ASSERT_EQ(py.status, 0) << py.err;
    std::string ours;
    for (char32_t c : chars) {
      std::string utf8 = "table.";
      utf8 += c < 0x800 ? std::string{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))}
                        : std::string{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
      std::string why;
      const std::optional<std::string> name = vantrel::GameName(utf8, p.page, &why);
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X\n", name ? unsigned(uint8_t(name->back())) : 0u);
      ours += name ? std::string(hex) : std::string("--\n");
      if (!name) {
        EXPECT_NE(why.find("has no place in code page"), std::string::npos) << why;
      }
    }
    EXPECT_EQ(ours, py.out) << p.codec;
  }
}

// A refusal quotes the cell as the page reads it, never as raw bytes a
// terminal cannot show.
TEST(TableImport, RefusalsQuoteCellsInThePage) {
  const struct {
    std::optional<CodePage> page;
    std::string csv, quoted;
  } cases[] = {
      {CodePage::Windows1251, "1,a\r\n\xC6\xF3,b\r\n", "line 2: the count '\xD0\x96\xD1\x83' is not a number"},
      {CodePage::Windows1252, "\xE9t\xE9,a\r\n", "line 1: the count '\xC3\xA9t\xC3\xA9' is not a number"},
      {std::nullopt, "\xC6\xF3,b\r\n", "line 1: the count '\\xC6\\xF3' is not a number"},
      {std::nullopt, "\xD0\x96,b\r\n", "line 1: the count '\xD0\x96' is not a number"},  // UTF-8 as it is
  };
  for (const auto& c : cases) {
    TableGrid g;
    const LoadResult r = ImportCsv(c.csv, "in.csv", g, c.page);
    EXPECT_NE(r.First(Grade::kFatal).find(c.quoted), std::string::npos) << r.First(Grade::kFatal);
  }
}

// csv-spectrum's cases, each line led by its count as the export writes it:
// the import reads every cell as Python's csv module does.
TEST(TableImport, CsvSpectrumCasesReadAsPythonReadsThem) {
  TempDir d;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"comma_in_quotes", "5,first,last,address,city,zip\n5,John,Doe,120 any st.,\"Anytown, WW\",08123\n"},
      {"empty", "3,a,b,c\n3,1,\"\",\"\"\n3,2,3,4\n"},
      {"empty_crlf", "3,a,b,c\r\n3,1,\"\",\"\"\r\n3,2,3,4\r\n"},
      {"escaped_quotes", "2,a,b\n2,1,\"ha \"\"ha\"\" ha\"\n2,3,4\n"},
      {"json", "2,key,val\n2,1,\"{\"\"type\"\": \"\"Point\"\", \"\"coordinates\"\": [102.0, 0.5]}\"\n"},
      {"newlines", "3,a,b,c\n3,1,2,3\n3,\"Once upon \na time\",5,6\n3,7,8,9\n"},
      {"newlines_crlf", "3,a,b,c\r\n3,1,2,3\r\n3,\"Once upon \r\na time\",5,6\r\n3,7,8,9\r\n"},
      {"quotes_and_newlines", "2,a,b\n2,1,\"ha \n\"\"ha\"\" \nha\"\n2,3,4\n"},
      {"simple", "3,a,b,c\n3,1,2,3\n"},
      {"simple_crlf", "3,a,b,c\r\n3,1,2,3\r\n"},
      {"utf8", "3,a,b,c\n3,1,2,3\n3,4,5,\xca\xa4\n"},
      {"location_coordinates", "3,Location,Lat,Long\n3,\"Somewhere, Someplace\",\"-12.12345\",\"123.123\"\n"},
  };
  for (const auto& [name, csv] : cases) {
    SCOPED_TRACE(name);
    WriteAll(d / "in.csv", csv);
    const RunResult python =
        RunProgram({"python3", "-c",
                    "import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', encoding='latin-1')):\n"
                    "    sys.stdout.buffer.write(('|'.join(r[1:]).replace('\\r', '<CR>').replace('\\n', '<LF>') + "
                    "'\\n').encode('latin-1'))",
                    d / "in.csv"});
    ASSERT_EQ(python.status, 0) << python.err;
    TableGrid g;
    const LoadResult r = ImportCsv(csv, name, g);
    ASSERT_TRUE(r.Succeeded()) << r.First(Grade::kFatal);
    std::string ours;
    for (int row = 0; row < g.RowCount(); ++row) {
      std::string line;
      const int count = std::stoi(g.Cell(row, 0));
      for (int col = 1; col <= count; ++col) line += (col > 1 ? "|" : "") + g.Cell(row, col);
      for (const auto& [from, to] : {std::pair("\r", "<CR>"), std::pair("\n", "<LF>")})
        for (size_t at = 0; (at = line.find(from, at)) != std::string::npos;) line.replace(at, 1, to);
      ours += line + "\n";
    }
    EXPECT_EQ(ours, python.out);
  }
}

// A cell edited in a text view: only the characters the user changed are
// new bytes; CR LF, lone CR, LF and bytes of no meaning around them stay.
TEST(CellEdit, TypedTextGoesBetweenTheBytesAroundIt) {
  struct Case {
    std::string bytes;
    size_t head, tail;
    std::string typed, want;
  };
  const Case cases[] = {
      {"a\r\nb", 2, 0, "c", "a\r\nc"},                 // after a CR LF, which stays two bytes
      {"a\r\nb", 1, 1, "\n", "a\nb"},                  // the line break itself retyped: the game's LF
      {"x\ry\nz", 0, 4, "w", "w\ry\nz"},               // a lone CR and a lone LF, one character each
      {"\xA0name\x98", 1, 1, "NAME", "\xA0NAME\x98"},  // a non-breaking space, an unassigned byte
      {"abc", 3, 0, "d", "abcd"},                      // typed at the end
      {"", 0, 0, "new", "new"},                        // an empty cell
      {"a\r\n\r\nb", 2, 1, "", "a\r\nb"},              // one of two breaks removed
  };
  for (const Case& c : cases) {
    const size_t shown = table::ShownLength(c.bytes);
    EXPECT_EQ(table::SpliceTyped(c.bytes, shown, c.head, c.tail, c.typed), c.want) << c.bytes;
  }
  EXPECT_EQ(table::ShownLength("a\r\nb\rc\n"), 6u);
  // The view showed another text than these bytes give: no splice.
  EXPECT_EQ(table::SpliceTyped("a\r\nb", 4, 0, 0, "x"), std::nullopt);
  EXPECT_EQ(table::SpliceTyped("abc", 3, 2, 2, "x"), std::nullopt);
}

TEST(CellEdit, ReplaceAtKeepsTheBytesBetweenThePlaces) {
  EXPECT_EQ(table::ReplaceAt("ab\r\nab\xA0"
                             "ab",
                             {0, 4, 7}, 2, "Z"),
            "Z\r\nZ\xA0Z");
  EXPECT_EQ(table::ReplaceAt("aaaa", {0, 1, 2}, 2, "b"), "bb");  // overlapping places: the earlier wins
  EXPECT_EQ(table::ReplaceAt("abc", {}, 1, "x"), "abc");
  EXPECT_EQ(table::ReplaceAt("abc", {2, 5}, 2, "x"), "abc");  // a place past the end is none
}
