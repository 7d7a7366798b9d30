// SPDX-License-Identifier: GPL-3.0-or-later
// The Dialogs layer: open and save dialogs, confirmations, message and error
// boxes. QtDialogs shows them to a person; ScriptedDialogs answers from a queue
// and records every question, for tests.
#include "dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVariant>

#include "codepage.h"
#include "result.h"
#include "texts.h"

namespace vantrel::ui {

// Turns "Text|*.txt;*.md|All|*.*" into "Text (*.txt *.md)" and "All (*)". The parts are taken in
// pairs, so a last label without patterns is dropped. The order stays the same, which
// RunFileDialog needs to match filter numbers.
QStringList QtFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // "*.*" means every file on the platform these filters come from; Qt's
    // dialog would hide names without a dot.
    for (QString& p : patterns)
      if (p.trimmed() == "*.*") p = "*";
    out << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return out;
}

namespace {

std::optional<FileChoice> RunFileDialog(QWidget* parent, const FileDialogSpec& spec, bool save) {
  QFileDialog dlg(parent, spec.title, spec.initial_dir);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A single file is opened in AnyFile mode, so the user can type a name that does not exist;
  // callers cannot take the file's existence for granted. Only the multi-select mode insists on
  // existing files.
  dlg.setFileMode(save ? QFileDialog::AnyFile : spec.multi_select ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  dlg.setFilter(dlg.filter() | QDir::Hidden);
  const QStringList filters = QtFilters(spec.filter);
  dlg.setNameFilters(filters);
  // Filter numbers count from 1. A number outside the list selects nothing, and the dialog keeps
  // its own first choice.
  if (spec.filter_index >= 1 && spec.filter_index <= filters.size())
    dlg.selectNameFilter(filters[spec.filter_index - 1]);
  if (!spec.default_ext.isEmpty()) dlg.setDefaultSuffix(spec.default_ext);
  if (!spec.file_name.isEmpty()) dlg.selectFile(spec.file_name);
  // Qt's option is the negative one, hence the inversion.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !spec.overwrite_prompt);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  FileChoice c;
  c.files = dlg.selectedFiles();
  // indexOf gives -1 for a filter that is not in the list, which becomes 0 here and is then raised
  // to 1, so callers get a valid number whenever there are filters.
  c.filter_index = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
  if (c.filter_index < 1) c.filter_index = 1;
  return c;
}

}  // namespace

std::optional<FileChoice> QtDialogs::OpenFile(QWidget* parent, const FileDialogSpec& spec) {
  return RunFileDialog(parent, spec, false);
}

std::optional<FileChoice> QtDialogs::SaveFile(QWidget* parent, const FileDialogSpec& spec) {
  return RunFileDialog(parent, spec, true);
}

namespace {

// A question box that no single key answers but Enter, Esc and Space (on the
// button that has the focus, the default one). QMessageBox takes a button's
// letter without Alt as a click, so a key typed for the window below (focus
// fell back to it while the question came up) could overwrite or discard
// work; here the letters need Alt.
class QuestionBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool bare = !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    // Shift does not count as a modifier here, so both "y" and "Y" are swallowed. Enter, Esc and
    // Tab carry no printable text and go on to QMessageBox, as does Alt with a letter. Accepting
    // the event keeps it from travelling on to the parent window.
    if (bare && e->key() != Qt::Key_Space && !e->text().isEmpty() && e->text().at(0).isPrint()) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
};

}  // namespace

bool QtDialogs::Confirm(QWidget* parent, const QString& text, Enter enter) {
  QuestionBox box(QMessageBox::Question, CommonText::tr("Confirm"), text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName("ConfirmQuestion");
  box.setDefaultButton(enter == Enter::kYes ? QMessageBox::Yes : QMessageBox::No);
  // Esc and the close button mean No, even where Enter means Yes.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Answer QtDialogs::Ask(QWidget* parent, const QString& text, Enter enter) {
  QuestionBox box(QMessageBox::Question, CommonText::tr("Confirm"), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setObjectName("AskQuestion");
  // No escape button is set, because Qt takes the Cancel button for Esc by itself.
  box.setDefaultButton(enter == Enter::kYes ? QMessageBox::Yes : QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::kYes;
    case QMessageBox::No: return Answer::kNo;
    default: return Answer::kCancel;  // Cancel, Esc, the window's close button
  }
}

Answer QtDialogs::AskSave(QWidget* parent, const QString& text) {
  QuestionBox box(QMessageBox::Question, CommonText::tr("Confirm"), text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setObjectName("SaveQuestion");
  box.setDefaultButton(QMessageBox::Save);
  // Alt+S, Alt+D and Alt+C, whatever the platform's own texts.
  box.button(QMessageBox::Save)->setText(CommonText::tr("&Save"));
  box.button(QMessageBox::Discard)->setText(CommonText::tr("&Discard"));
  box.button(QMessageBox::Cancel)->setText(CommonText::tr("&Cancel"));
  // Shares the Answer type with Ask: kYes means save, kNo means discard the changes.
  switch (box.exec()) {
    case QMessageBox::Save: return Answer::kYes;
    case QMessageBox::Discard: return Answer::kNo;
    default: return Answer::kCancel;  // Cancel, Esc, the window's close button
  }
}

// With `more` the box offers to use the answer for the conflicts still to come; without it there
// is no check box and the answer covers this one only.
ConflictAnswer QtDialogs::AskConflict(QWidget* parent, const QString& text, bool more) {
  // No standard buttons: all four are added by hand so that they can have their own texts and
  // roles.
  QuestionBox box(QMessageBox::Warning, CommonText::tr("Confirm"), text, QMessageBox::NoButton, parent);
  box.setObjectName("OverwriteQuestion");
  QPushButton* overwrite = box.addButton(CommonText::tr("&Overwrite"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(CommonText::tr("&Keep mine"), QMessageBox::AcceptRole);
  QPushButton* both = box.addButton(CommonText::tr("Keep &both"), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(CommonText::tr("&Cancel"), QMessageBox::RejectRole);
  overwrite->setObjectName("Overwrite");
  keep->setObjectName("KeepMine");
  both->setObjectName("KeepBoth");
  cancel->setObjectName("CancelExtraction");
  // Enter lands on the choice that leaves the user's file alone, and Esc on the one that stops.
  box.setDefaultButton(keep);
  box.setEscapeButton(cancel);
  if (more) {
    auto* all = new QCheckBox(CommonText::tr("&Apply to all"), &box);
    all->setObjectName("ApplyToAll");
    box.setCheckBox(all);
  }
  box.exec();
  const bool to_all = box.checkBox() && box.checkBox()->isChecked();
  // exec() returns no useful standard button for buttons added by hand, so the clicked button
  // itself is compared.
  if (box.clickedButton() == overwrite) return {Conflict::kOverwrite, to_all};
  if (box.clickedButton() == keep) return {Conflict::kKeepMine, to_all};
  if (box.clickedButton() == both) return {Conflict::kKeepBoth, to_all};
  // Cancelling ends the whole series, so it applies to all whatever the check box says.
  return {Conflict::kCancel, true};
}

std::optional<QString> QtDialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& initial_dir) {
  const QString folder = QFileDialog::getExistingDirectory(parent, title, initial_dir);
  // Qt reports a cancelled folder dialog as an empty string.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void QtDialogs::Message(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void QtDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QApplication::applicationName(), text);
}

void QtDialogs::CodecError(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, CommonText::tr("Error"), text, QMessageBox::Abort, parent);
  box.exec();
}

namespace {
// An empty queue and a queued nullopt look the same to the caller: the dialog was cancelled. The
// entry is swapped out before the pop destroys it.
std::optional<FileChoice> TakeFile(std::deque<std::optional<FileChoice>>& q) {
  std::optional<FileChoice> a;
  if (!q.empty()) {
    a.swap(q.front());
    q.pop_front();
  }
  return a;
}
}  // namespace

QStringList ScriptedDialogs::Texts(const QString& kind) const {
  QStringList out;
  for (const Asked& a : asked)
    if (a.kind == kind) out << a.text;
  return out;
}

std::optional<FileChoice> ScriptedDialogs::OpenFile(QWidget*, const FileDialogSpec& spec) {
  asked.push_back({"open", spec.title, {}, spec});
  return TakeFile(files);
}

std::optional<FileChoice> ScriptedDialogs::SaveFile(QWidget*, const FileDialogSpec& spec) {
  // Plays both steps of a save dialog. The choice is taken first; if it names an existing file and
  // the prompt is on, a "replace" question is recorded too and answered from `replaces`, or with
  // yes when that queue is empty. A no ends like a cancelled dialog.
  asked.push_back({"save", spec.title, {}, spec});
  std::optional<FileChoice> choice = TakeFile(files);
  if (choice && spec.overwrite_prompt && QFileInfo(choice->file()).isFile()) {
    asked.push_back({"replace", spec.title, choice->file(), spec});
    bool yes = true;
    if (!replaces.empty()) {
      yes = replaces.front();
      replaces.pop_front();
    }
    if (!yes) return std::nullopt;
  }
  return choice;
}

bool ScriptedDialogs::Confirm(QWidget*, const QString& text, Enter enter) {
  // The last field records whether Enter would have meant No, so a test can check the default
  // button. With no answer queued the result is false.
  asked.push_back({"confirm", "Confirm", text, {}, enter == Enter::kNo});
  if (confirms.empty()) return false;
  const bool a = confirms.front();
  confirms.pop_front();
  return a;
}

Answer ScriptedDialogs::Ask(QWidget*, const QString& text, Enter enter) {
  // Recorded under the same kind as Confirm, so Texts("confirm") returns both. The answer comes
  // from `answers`, then from `confirms`, and is No when both are empty; a queued bool can
  // therefore never give Cancel.
  asked.push_back({"confirm", "Confirm", text, {}, enter == Enter::kNo});
  Answer a = Answer::kNo;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  } else if (!confirms.empty()) {
    a = confirms.front() ? Answer::kYes : Answer::kNo;
    confirms.pop_front();
  }
  return a;
}

ConflictAnswer ScriptedDialogs::AskConflict(QWidget*, const QString& text, bool) {
  asked.push_back({"overwrite", "Confirm", text, {}});
  // Runs after the question is recorded and before an answer is taken, so a test can change files
  // or even queue the answer while the question is up.
  if (while_asked) while_asked();
  if (!conflicts.empty()) {
    const ConflictAnswer a = conflicts.front();
    conflicts.pop_front();
    return a;
  }
  // With nothing queued the user's files are kept, for all conflicts. A plain Answer also counts
  // for all: Yes overwrites, No keeps, Cancel stops.
  if (answers.empty()) return {Conflict::kKeepMine, true};
  const Answer a = answers.front();
  answers.pop_front();
  return {a == Answer::kYes ? Conflict::kOverwrite : a == Answer::kNo ? Conflict::kKeepMine : Conflict::kCancel, true};
}

std::optional<QString> ScriptedDialogs::ChooseFolder(QWidget*, const QString& title, const QString& initial_dir) {
  FileDialogSpec spec;
  spec.initial_dir = initial_dir;
  asked.push_back({"folder", title, {}, spec});
  // Folders come from the same queue as files, so a test queues them in the order in which the
  // dialogs appear.
  const std::optional<FileChoice> a = TakeFile(files);
  if (!a) return std::nullopt;
  return a->file();
}

void ScriptedDialogs::Message(QWidget*, const QString& caption, const QString& text) {
  asked.push_back({"message", caption, text, {}});
}

void ScriptedDialogs::ShowError(QWidget*, const QString& text) { asked.push_back({"error", {}, text, {}}); }

void ScriptedDialogs::CodecError(QWidget*, const QString& text) { asked.push_back({"codec", "Error", text, {}}); }

namespace {
constexpr const char* kOverrideProperty = "vantrelDialogsOverride";
}

// The override lives on the application object so that plug-in libraries,
// which have their own copy of this code, see the one the test set.
Dialogs& DialogsOr(Dialogs& fallback) {
  // Before the application object exists there is nowhere to keep an override, so the fallback is
  // used.
  if (qApp) {
    const QVariant v = qApp->property(kOverrideProperty);
    if (v.isValid()) {
      // The pointer was stored as a void* made from a Dialogs*, and must be cast back to exactly
      // that type.
      if (auto* d = static_cast<Dialogs*>(v.value<void*>())) return *d;
    }
  }
  return fallback;
}

// The pointer is not owned: it must stay valid until it is replaced or cleared. Null stores an
// invalid QVariant, which removes the property.
void SetDialogsOverride(Dialogs* dialogs) {
  if (qApp)
    qApp->setProperty(kOverrideProperty, dialogs ? QVariant::fromValue(static_cast<void*>(dialogs)) : QVariant());
}

namespace {
QString FolderKey(const char* dialog) { return QString("%1/lastFolder").arg(dialog); }
}  // namespace

QString LastFolder(const char* dialog, const QString& fallback) {
  const QString last = QSettings().value(FolderKey(dialog)).toString();
  // The kept folder may have been moved or deleted since, so it is used only while it is still a
  // folder.
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : fallback;
}

void KeepFolder(const char* dialog, const std::optional<FileChoice>& choice) {
  // A cancelled dialog leaves the kept folder as it was. Choosing /data/maps/a.txt keeps
  // "/data/maps/".
  if (choice && !choice->file().isEmpty())
    QSettings().setValue(FolderKey(dialog), QFileInfo(choice->file()).absolutePath() + "/");
}

namespace {
QString OpenKey(const char* plugin) { return QString("%1/OpenFile").arg(plugin); }
// The two parts are joined with no separator added between them.
QString WorkspaceSettings(const std::string& workspace) { return FromPath(workspace + kWorkspaceSettings); }
}  // namespace

void AskPluginToOpen(const std::string& workspace, const char* plugin, const QString& file) {
  // The request is written out when `settings` goes out of scope, so it is in the file once this
  // function returns. A second request for the same plug-in replaces the first.
  QSettings settings(WorkspaceSettings(workspace), QSettings::IniFormat);
  settings.setValue(OpenKey(plugin), file);
}

QString TakeOpenRequest(const std::string& workspace, const char* plugin) {
  QSettings settings(WorkspaceSettings(workspace), QSettings::IniFormat);
  const QString file = settings.value(OpenKey(plugin)).toString();
  // Removed as it is read, so one request opens the file once and not again at the next start.
  if (!file.isEmpty()) settings.remove(OpenKey(plugin));
  return file;
}

namespace {
// Sentences the core writes whole (the command line prints them as they
// are), which the windows show in their own language.
const char* const kCoreSentences[] = {
    QT_TRANSLATE_NOOP("Common", "All files sucesfully extracted."),
    QT_TRANSLATE_NOOP("Common", "All files sucesfully packed."),
};
}  // namespace

QString ShownMessage(const std::string& summary) {
  QStringList lines = FromMessage(summary).split('\n');
  // Only a line equal to a whole core sentence is translated; names, counts and other lines pass
  // unchanged. If the core's wording and the list above differ by one letter, the line stays
  // untranslated.
  for (QString& line : lines)
    for (const char* sentence : kCoreSentences)
      if (line == QLatin1String(sentence)) line = CommonText::tr(sentence);
  return lines.join('\n');
}

void ShowResult(Dialogs& dialogs, QWidget* parent, const Result& result, bool done, const std::string& summary) {
  // Text from a core goes through ShownMessage; the QString overload shows its text as given.
  ShowResult(dialogs, parent, result, done, ShownMessage(summary));
}

void ShowResult(Dialogs& dialogs, QWidget* parent, const Result& result, bool done, const QString& text) {
  // Checked first, because a cancelled job may also be not done and would otherwise be shown as an
  // error.
  if (result.Cancelled())
    dialogs.Message(parent, QApplication::applicationName(), text);  // what the user asked for: no error
  else if (result.Fatal() || !done)
    dialogs.ShowError(parent, text);
  else
    dialogs.Message(parent, QApplication::applicationName(), text);
}

}  // namespace vantrel::ui
