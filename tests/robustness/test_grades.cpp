// SPDX-License-Identifier: GPL-3.0-or-later
// One result, shown one way: for each grade the explorer window, the command
// line and the mod packer plug-in's window say the same thing. Fatal or
// nothing done: an error box (exit 2, or 1 when rows failed); failed with
// work done: the summary naming each failure (exit 1); warning: the summary
// with the note (exit 0); ok: the success text (exit 0).
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>

#include "dialogs.h"
#include "explorer/ui/main_window.h"
#include "fixtures.h"
#include "platform/registry.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "plugins/sabrel/ui/packer_window.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
namespace fs = std::filesystem;

namespace {

// Extract all in the explorer window and `vantrel-cli extract` on the same archive.
struct Extraction {
  QStringList messages, errors;  // the window's boxes
  RunResult cli;
};

// Runs the window first and the command second, with separate workspaces win and cli so that
// neither finds the other's files. With remove_after_listing the archive disappears once the
// window has listed it, so both extractions meet a missing file.
Extraction ExtractBoth(const TempDir& d, const std::string& archive, bool remove_after_listing) {
  Extraction x;
  Session vars;
  ui::ScriptedDialogs dialogs;
  NoGame registry;
  fs::create_directories(d / "win");
  ui::MainWindow form(vars, dialogs, registry, d.path() / "win");
  // The scripted answer has to be queued before the click that asks for a file. The same holds for
  // the confirmation set before MainExtrAllClick.
  dialogs.QueueFile(QString::fromStdString(archive));
  form.OpenDataClick();
  if (remove_after_listing) fs::remove(archive);
  dialogs.confirms = {true};
  form.MainExtrAllClick();
  x.messages = dialogs.Texts("message");
  x.errors = dialogs.Texts("error");
  x.cli = RunProgram({Cli(), "extract", archive, "--workspace", d / "cli"});
  return x;
}

// Make in the packer window and `vantrel-cli pack --preset` of the same rows.
struct Packing {
  QStringList messages, errors;
  RunResult cli;
};

// Both sides load the rows from one preset file, so a difference in the results comes from how
// they pack or report and not from the input. They write win.h4r and cli.h4r into the same folder.
Packing PackBoth(const TempDir& d, const std::vector<sabrel::PackRow>& rows, const std::string& output_folder) {
  Packing p;
  const std::string ws = d / "packer/";
  fs::create_directories(ws);
  std::string error;
  EXPECT_TRUE(Succeeded(sabrel::WritePresetList(d / "rows.set", sabrel::PresetFromRows(rows)), error)) << error;
  ui::ScriptedDialogs dialogs;
  // The packer window takes no dialogs in its constructor, so the scripted ones are put in place
  // through this override, which has to exist before the window does.
  ui::ScopedDialogsOverride scoped(&dialogs);
  sabrel::PackerWindow form(ws);
  form.FormShow();
  dialogs.QueueFile(QString::fromStdString(d / "rows.set"));
  form.Load1Click();
  // The slash is added whatever output_folder ends with. The expected messages build the path in
  // the same way, so the two must be changed together.
  dialogs.QueueFile(QString::fromStdString(output_folder + "/win.h4r"));
  form.MakeClick();
  p.messages = dialogs.Texts("message");
  p.errors = dialogs.Texts("error");
  p.cli = RunProgram({Cli(), "pack", output_folder + "/cli.h4r", "--preset", d / "rows.set"});
  return p;
}

std::string Good() { return ArchiveBuilder().Data("table.good.h4d", GzipBytes("fine"), 4).Build(); }

}  // namespace

TEST(Grades, OkIsTheSuccessText) {
  TempDir d;
  // The lambda writes the archive while the arguments are being evaluated, so the file exists
  // before ExtractBoth opens it.
  const Extraction x = ExtractBoth(
      d,
      [&] {
        WriteAll(d / "ok.h4r", Good());
        return d / "ok.h4r";
      }(),
      false);
  // The whole text is compared, spelling and full stop included; a change of wording in the
  // program has to be made here too.
  EXPECT_EQ(x.messages, QStringList{QString::fromStdString("All files sucesfully extracted.\nExtracted 1 entry to " +
                                                           (d / "win/") + "extracted.")});
  EXPECT_TRUE(x.errors.isEmpty());
  EXPECT_EQ(x.cli.status, 0) << x.cli.err;
  EXPECT_EQ(x.cli.err, "1 extracted, 0 failed\n");

  WriteAll(d / "table.a", "aaa");
  // The size cell says 3 and "aaa" has 3 bytes, so no note is expected.
  const Packing p = PackBoth(d, {{"table", "table.a", "3", d / ""}}, d / "");
  EXPECT_EQ(p.messages, QStringList{QString::fromStdString("All files sucesfully packed.\nPacked 1 entry into " +
                                                           (d / "") + "/win.h4r.")});
  EXPECT_TRUE(p.errors.isEmpty());
  EXPECT_EQ(p.cli.status, 0);
  EXPECT_EQ(p.cli.err, "All files sucesfully packed.\n");
}

TEST(Grades, WarningIsTheSummaryWithItsNote) {
  TempDir d;
  WriteAll(d / "table.a", "aaa");
  // The size cell says 1 byte; the file has 3: packed, with the note.
  const Packing p = PackBoth(d, {{"table", "table.a", "1", d / ""}}, d / "");
  const std::string note = "table.a: the list says 1 bytes, the file now has 3; the file's size was used";
  ASSERT_EQ(p.messages.size(), 1);
  EXPECT_EQ(p.messages[0].toStdString(),
            "All files sucesfully packed.\n" + note + "\nPacked 1 entry into " + (d / "") + "/win.h4r.");
  EXPECT_TRUE(p.errors.isEmpty());
  EXPECT_EQ(p.cli.status, 0);
  // The command prints the success line and the note, without the closing count that the window
  // adds.
  EXPECT_EQ(p.cli.err, "All files sucesfully packed.\n" + note + "\n");
  EXPECT_TRUE(Exists(d / "win.h4r"));
  EXPECT_TRUE(Exists(d / "cli.h4r"));
}

TEST(Grades, FailedNamesEachFailureTheSameWay) {
  TempDir d;
  std::string bad = GzipBytes("broken");
  // A gzip member ends with four bytes of CRC-32 and four bytes of length. The fifth byte from the
  // end is therefore the last one of the CRC: the data still unpacks and the check is what fails.
  bad[bad.size() - 5] ^= 0x55;  // the CRC-32 no longer matches
  WriteAll(d / "mixed.h4r",
           ArchiveBuilder().Data("table.good.h4d", GzipBytes("fine"), 4).Data("table.bad.h4d", bad, 6).Build());
  const Extraction x = ExtractBoth(d, d / "mixed.h4r", false);
  ASSERT_EQ(x.messages.size(), 1);
  const std::string summary = x.messages[0].toStdString();
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "1 of 2 files could not be extracted:");
  // "table.bad: " is 11 characters long, so this starts right after it and the next line cuts at
  // the line break. The reason taken from the window is then looked for in the command's output,
  // which holds both to the same words.
  std::string reason = summary.substr(summary.find("table.bad: ") + 11);
  reason = reason.substr(0, reason.find('\n'));
  EXPECT_EQ(summary.substr(summary.rfind('\n')), "\nExtracted 1 entry to " + (d / "win/") + "extracted.");
  EXPECT_NE(reason.find("wrong CRC-32"), std::string::npos) << reason;
  EXPECT_TRUE(x.errors.isEmpty());
  EXPECT_EQ(x.cli.status, 1);
  EXPECT_NE(x.cli.err.find("Cannot extract table.bad: " + reason + "\n"), std::string::npos) << x.cli.err;

  WriteAll(d / "table.a", "aaa");
  // The first row packs and the second names a file that does not exist. Rows are counted from 1
  // in messages, hence "row 2" below.
  const Packing p = PackBoth(d, {{"table", "table.a", "3", d / ""}, {"table", "table.gone", "3", d / ""}}, d / "");
  const std::string row = "row 2 (table.gone): cannot open " + (d / "table.gone") + ": No such file or directory";
  ASSERT_EQ(p.messages.size(), 1);
  EXPECT_TRUE(p.messages[0].startsWith("1 of 2 files could not be packed")) << p.messages[0].toStdString();
  EXPECT_TRUE(p.messages[0].contains(QString::fromStdString(row))) << p.messages[0].toStdString();
  EXPECT_EQ(p.cli.status, 1);
  EXPECT_NE(p.cli.err.find(row), std::string::npos) << p.cli.err;

  // Every row failed: nothing done, so the window shows it as an error; the
  // command still says rows failed.
  const Packing none = PackBoth(d, {{"table", "table.gone", "3", d / ""}}, d / "");
  ASSERT_EQ(none.errors.size(), 1);
  // Reuses the expected text with another number: cutting at " (" drops "row 2", and "row 1" goes
  // in front of the rest.
  EXPECT_TRUE(none.errors[0].contains(QString::fromStdString("row 1" + row.substr(row.find(" (")))))
      << none.errors[0].toStdString();
  // The window shows an error box here, yet the status is 1 and not 2, because rows failed and the
  // run itself was not fatal.
  EXPECT_EQ(none.cli.status, 1);
}

TEST(Grades, FatalIsTheOneMessageAsAnError) {
  TempDir d;
  WriteAll(d / "gone.h4r", Good());
  // The archive is valid when listed and deleted before extraction, so the error comes from
  // opening it the second time.
  const Extraction x = ExtractBoth(d, d / "gone.h4r", true);
  const std::string cannot = "Cannot open file " + (d / "gone.h4r");
  EXPECT_EQ(x.errors, QStringList{QString::fromStdString(cannot)});
  EXPECT_TRUE(x.messages.isEmpty());
  EXPECT_EQ(x.cli.status, 2);
  EXPECT_EQ(x.cli.err, cannot + "\n");

  WriteAll(d / "table.a", "aaa");
  // The folder is not created anywhere in this test, so the archive cannot be created although its
  // one row is good. The two messages differ just in the file name, win.h4r or cli.h4r.
  const Packing p = PackBoth(d, {{"table", "table.a", "3", d / ""}}, d / "no/such/folder");
  ASSERT_EQ(p.errors.size(), 1);
  EXPECT_EQ(p.errors[0].toStdString(), "Cannot create file " + (d / "no/such/folder/win.h4r"));
  EXPECT_TRUE(p.messages.isEmpty());
  EXPECT_EQ(p.cli.status, 2);
  EXPECT_EQ(p.cli.err, "Cannot create file " + (d / "no/such/folder/cli.h4r") + "\n");
}
