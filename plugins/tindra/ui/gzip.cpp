// The gzip tool window: pick any file, pack or unpack it in place through the
// working file "gz.tmp" of the workspace.
#include "gzip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <system_error>

#include "codepage.h"
#include "gzip/gzip.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "widgets.h"

namespace vantrel::tindra {

namespace fs = std::filesystem;
using ui::FromMessage;
using ui::FromPath;

QString ShortForm(const std::string& path) {
  const fs::path p = ToPath(path);
  const std::string sep(1, char(fs::path::preferred_separator));
  return FromPath(PathText(p.root_name()) + sep + "..." + sep + PathText(p.filename()));
}

namespace {

// The status after a run that was refused or failed: never "Finished".
const char* const kNotDone = "Failed";

QPushButton* Hinted(QPushButton* b, const QString& hint) {
  b->setToolTip(hint);
  return b;
}

// The codec's messages go to the codec's error box.
class CodecBox final : public MessageSink {
 public:
  CodecBox(ui::Dialogs& d, QWidget* w) : d_(d), w_(w) {}
  void Error(const std::string& text) override { d_.CodecError(w_, FromMessage(text)); }

 private:
  ui::Dialogs& d_;
  QWidget* w_;
};

// Moves a file, across file systems too (copy, then delete the original).
// Never replaces an existing `to`.
bool MoveFileTo(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  if (fs::exists(ToPath(to), ec)) {
    why = to + " already exists";
    return false;
  }
  fs::rename(ToPath(from), ToPath(to), ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) {
    why = ec.message();
    return false;
  }
  std::error_code copy_ec;
  if (!fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::none, copy_ec) || copy_ec) {
    fs::remove(ToPath(to), ec);
    why = copy_ec.message();
    return false;
  }
  if (!fs::remove(ToPath(from), ec)) {
    fs::remove(ToPath(to), ec);
    why = ec.message();
    return false;
  }
  return true;
}

}  // namespace

TGZForm::TGZForm(const std::string& workspace, QWidget* parent) : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("GZForm");
  setWindowTitle("Gzip utulity");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFont(ui::ClassicFont());
  setFixedSize(394, 90);
  // Captions take the width their font needs; what follows a caption starts
  // after it (at its usual place, or further right where the font is wider).
  auto after = [](QLabel* caption) { return std::max(0, caption->geometry().right() + 4 - 64); };
  const int name_shift = after(ui::MakeLabel(this, "Label1", "File name:", 12, 12, 0, 13));
  FnEdit = new QLineEdit(this);
  FnEdit->setObjectName("FnEdit");
  FnEdit->setGeometry(64 + name_shift, 8, 289 - name_shift, 21);
  FnEdit->setReadOnly(true);
  FnEdit->setToolTip(QString::fromUtf8("Имя файла"));
  QPushButton* pick = Hinted(ui::MakeButton(this, "Button1", "...", 356, 8, 25), QString::fromUtf8("Выбрать файл"));
  const int action_shift = after(ui::MakeLabel(this, "Label2", "Action:", 24, 40, 0, 13));
  QPushButton* gz = Hinted(ui::MakeButton(this, "GzBtn", "Gzip", 64 + action_shift, 36, 69),
                           QString::fromUtf8("Заархивировать файл"));
  QPushButton* gunz = Hinted(ui::MakeButton(this, "GunzBtn", "Ungzip", 136 + action_shift, 36, 69),
                             QString::fromUtf8("Разархивировать файл"));
  QPushButton* close = Hinted(ui::MakeButton(this, "Button4", "Close", 312, 36, 69), QString::fromUtf8("Закрыть"));
  const int progress_shift = after(ui::MakeLabel(this, "Label4", "Progress:", 12, 68, 0, 13));
  Label3 = ui::MakeLabel(this, "Label3", "", 64 + progress_shift, 68, 213, 13);
  connect(pick, &QPushButton::clicked, this, &TGZForm::Button1Click);
  connect(gz, &QPushButton::clicked, this, &TGZForm::GzBtnClick);
  connect(gunz, &QPushButton::clicked, this, &TGZForm::GunzBtnClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);  // the cancel button (Esc too)
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TGZForm::Button1Click() {
  ui::FileDialogSpec spec;
  spec.initial_dir = FromPath(vars_.workspace);
  spec.filter = "All files|*.*";
  spec.title = "Select file";
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  vars_.chosen_file = ui::ToPathText(choice->file());
  FnEdit->setText(ShortForm(vars_.chosen_file));
  Label3->setText("");
}

void TGZForm::GzBtnClick() { InPlace(true); }
void TGZForm::GunzBtnClick() { InPlace(false); }

void TGZForm::InPlace(bool pack) {
  if (vars_.chosen_file.empty()) return;
  Label3->setText("Started");
  repaint();  // shown before the blocking work begins
  const std::string chosen = SaveTarget(vars_.chosen_file);  // the real file behind a link
  const std::string work = vars_.workspace + kWorkingFileName;
  std::error_code ec;
  // A working file left from an interrupted run may be someone's only copy: never touch it.
  if (fs::exists(ToPath(work), ec)) {
    dialogs_.ShowError(this, "A working file from an earlier run is still there:\n" + FromPath(work) +
                                 "\nIt may hold a file's only copy. Move it away or delete it, then try again.");
    Label3->setText(kNotDone);
    return;
  }
  // A file marked read-only is not replaced; any other keeps its permissions.
  if (IsReadOnlyForUser(chosen)) {
    dialogs_.ShowError(this, FromPath("Cannot create file " + chosen + kReadOnlyNote));
    Label3->setText(kNotDone);
    return;
  }
  const std::optional<FileOwnership> ownership = OwnershipOf(chosen);
  std::string why;
  if (!MoveFileTo(chosen, work, why)) {
    dialogs_.ShowError(this, "Cannot move " + FromPath(chosen) + " to the working file " + FromPath(work) + ": " +
                                 FromMessage(why));
    Label3->setText(kNotDone);
    return;
  }
  CodecBox box(dialogs_, this);
  TGzip gz(&box);
  gz.FileSource = work;
  gz.FileDestination = chosen;
  gz.DeleteSource = true;
  const int result = pack ? gz.Compress() : gz.Decompress();
  if (result == TGzip::kOk && ownership) ApplyOwnership(chosen, *ownership);
  if (result != TGzip::kOk) {
    // The original is still whole in the working file: put it back under its own name.
    fs::remove(ToPath(chosen), ec);
    std::string back_why;
    if (MoveFileTo(work, chosen, back_why)) {
      dialogs_.ShowError(this, QString(pack ? "Gzip" : "Ungzip") + " failed; " + FromPath(chosen) +
                                   " was left as it was.");
    } else {
      dialogs_.ShowError(this, QString(pack ? "Gzip" : "Ungzip") + " failed, and the original could not be put back: " +
                                   "it is in " + FromPath(work) + ".");
    }
    Label3->setText(kNotDone);
    return;
  }
  Label3->setText("Finished");
}

}  // namespace vantrel::tindra
