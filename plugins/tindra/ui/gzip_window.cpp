// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip tool window: pick any file, pack or unpack it in place through the
// working file "gz.tmp" of the workspace.
#include "gzip_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <system_error>

#include "codepage.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "plugins/tindra/core/inplace.h"
#include "texts.h"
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
const char* const kNotDone = QT_TRANSLATE_NOOP("Gzip", "Failed");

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

}  // namespace

GzipWindow::GzipWindow(const std::string& workspace, QWidget* parent)
    : QDialog(parent), dialogs_(ui::DialogsOr(qt_dialogs_)) {
  vars_.workspace = workspace;
  setObjectName("GZForm");
  setWindowTitle(ui::GzipText::tr("Gzip utulity"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFont(ui::ClassicFont());
  setFixedSize(394, 90);
  // Captions take the width their font needs; what follows a caption starts
  // after it (at its usual place, or further right where the font is wider).
  auto after = [](QLabel* caption) { return std::max(0, caption->geometry().right() + 4 - 64); };
  const int name_shift = after(ui::MakeLabel(this, "Label1", ui::GzipText::tr("File name:"), 12, 12, 0, 13));
  fileEdit_ = new QLineEdit(this);
  fileEdit_->setObjectName("FnEdit");
  fileEdit_->setGeometry(64 + name_shift, 8, 289 - name_shift, 21);
  fileEdit_->setReadOnly(true);
  fileEdit_->setToolTip(ui::GzipText::tr("Имя файла"));
  QPushButton* pick = Hinted(ui::MakeButton(this, "Button1", "...", 356, 8, 25), ui::GzipText::tr("Выбрать файл"));
  const int action_shift = after(ui::MakeLabel(this, "Label2", ui::GzipText::tr("Action:"), 24, 40, 0, 13));
  QPushButton* gz = Hinted(ui::MakeButton(this, "GzBtn", ui::GzipText::tr("Gzip"), 64 + action_shift, 36, 69),
                           ui::GzipText::tr("Заархивировать файл"));
  QPushButton* gunz = Hinted(ui::MakeButton(this, "GunzBtn", ui::GzipText::tr("Ungzip"), 136 + action_shift, 36, 69),
                             ui::GzipText::tr("Разархивировать файл"));
  QPushButton* close =
      Hinted(ui::MakeButton(this, "Button4", ui::GzipText::tr("Close"), 312, 36, 69), ui::GzipText::tr("Закрыть"));
  const int progress_shift = after(ui::MakeLabel(this, "Label4", ui::GzipText::tr("Progress:"), 12, 68, 0, 13));
  status_ = ui::MakeLabel(this, "Label3", "", 64 + progress_shift, 68, 213, 13);
  setFixedSize(std::max(394, ui::FitTexts(this)), 90);  // longer captions in another language
  connect(pick, &QPushButton::clicked, this, &GzipWindow::Button1Click);
  connect(gz, &QPushButton::clicked, this, &GzipWindow::GzBtnClick);
  connect(gunz, &QPushButton::clicked, this, &GzipWindow::GunzBtnClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);  // the cancel button (Esc too)
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ui::KeepGeometry(this, "gzip");  // where it was last, once it has been shown
}

void GzipWindow::Button1Click() {
  ui::FileDialogSpec spec;
  spec.initial_dir = ui::LastFolder("gzip/open", FromPath(vars_.workspace));
  spec.filter = ui::GzipText::tr("All files") + "|*.*";
  spec.title = ui::GzipText::tr("Select file");
  const auto choice = dialogs_.OpenFile(this, spec);
  if (!choice) return;
  ui::KeepFolder("gzip/open", choice);
  vars_.chosen_file = ui::ToPathText(choice->file());
  fileEdit_->setText(ShortForm(vars_.chosen_file));
  status_->setText("");
}

void GzipWindow::GzBtnClick() { InPlace(true); }
void GzipWindow::GunzBtnClick() { InPlace(false); }

void GzipWindow::InPlace(bool pack) {
  if (vars_.chosen_file.empty()) return;
  status_->setText(ui::GzipText::tr("Started"));
  repaint();  // shown before the blocking work begins
  CodecBox box(dialogs_, this);
  const InPlaceResult r = GzipInPlace(vars_.chosen_file, vars_.workspace + kWorkingFileName, pack, &box);
  if (!r.Ok()) {
    ui::ShowResult(dialogs_, this, r, false, r.messages().front().text);
    status_->setText(ui::GzipText::tr(kNotDone));
    return;
  }
  status_->setText(ui::GzipText::tr("Finished"));
}

}  // namespace vantrel::tindra
