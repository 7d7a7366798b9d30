// SPDX-License-Identifier: GPL-3.0-or-later
// The Dialogs layer: open and save dialogs, confirmations, message and error
// boxes. QtDialogs shows them to a person; ScriptedDialogs answers from a queue
// and records every question, for tests.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vantrel {
class Result;
}

namespace vantrel::ui {

struct FileDialogSpec {
  QString title;
  QString filter;        // "Text|*.txt|All files|*.*"
  int filter_index = 1;  // 1-based, as the filter lists them
  QString initial_dir;
  QString default_ext;  // without the dot
  QString file_name;    // preselected name
  // Whether choosing an existing file asks before it is replaced. Every save
  // asks; only a caller that asks in its own words (naming more than one
  // file, say) turns it off.
  bool overwrite_prompt = true;
  bool multi_select = false;
};

// A chosen file (or files) and the filter entry that was selected (1-based).
struct FileChoice {
  QStringList files;
  int filter_index = 1;
  QString file() const { return files.value(0); }
};

// The answer to a question that can also be called off.
enum class Answer { kYes, kNo, kCancel };

// Which button of a Yes/No question Enter gives. A question whose Yes
// destroys or replaces something (a removal, a file written over) defaults
// to No.
enum class Enter { kYes, kNo };

// When an extraction meets a file changed since it was extracted: write the
// archive's entry over it, keep the file as it is, or keep both (the
// archive's entry beside it under a new name); Cancel stops before anything
// is written. `to_all` answers the files after it the same way.
enum class Conflict { kOverwrite, kKeepMine, kKeepBoth, kCancel };
struct ConflictAnswer {
  Conflict choice = Conflict::kKeepMine;
  bool to_all = false;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<FileChoice> OpenFile(QWidget* parent, const FileDialogSpec& spec) = 0;
  virtual std::optional<FileChoice> SaveFile(QWidget* parent, const FileDialogSpec& spec) = 0;
  // Caption "Confirm", question icon, Yes and No; true for Yes. `enter`:
  // the button Enter gives (kNo where Yes destroys something).
  virtual bool Confirm(QWidget* parent, const QString& text, Enter enter = Enter::kYes) = 0;
  // Caption "Confirm", question icon, Yes, No and Cancel (the question before
  // unsaved work is dropped: Cancel keeps the work and the window).
  // `enter` as for Confirm (kNo: Enter gives No).
  virtual Answer Ask(QWidget* parent, const QString& text, Enter enter = Enter::kYes) {
    return Confirm(parent, text, enter) ? Answer::kYes : Answer::kNo;
  }
  // The question before unsaved changes go (closing, opening another file):
  // Save, Discard or Cancel, given as Yes, No and Cancel.
  virtual Answer AskSave(QWidget* parent, const QString& text) { return Ask(parent, text); }
  // Before a file that holds the user's own work is written over: Overwrite,
  // Keep mine (the default button: Enter keeps the work), Keep both or Cancel
  // (nothing is done), with "Apply to all" when `more` files follow.
  virtual ConflictAnswer AskConflict(QWidget* parent, const QString& text, bool more) = 0;
  // A folder to work in (the platform's folder dialog); nothing when cancelled.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& initial_dir) {
    (void)parent, (void)title, (void)initial_dir;
    return std::nullopt;
  }
  // A plain notice with one OK button; `caption` is usually the application title.
  virtual void Message(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The application's standard error box (the platform's exceptions).
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // The codec's error box: caption "Error", error icon, one "Abort" button.
  virtual void CodecError(QWidget* parent, const QString& text) = 0;
};

// "Text|*.txt|All files|*.*" as Qt filters: "Text (*.txt)", "All files (*.*)".
QStringList QtFilters(const QString& filter);

class QtDialogs final : public Dialogs {
 public:
  std::optional<FileChoice> OpenFile(QWidget* parent, const FileDialogSpec& spec) override;
  std::optional<FileChoice> SaveFile(QWidget* parent, const FileDialogSpec& spec) override;
  bool Confirm(QWidget* parent, const QString& text, Enter enter = Enter::kYes) override;
  Answer Ask(QWidget* parent, const QString& text, Enter enter = Enter::kYes) override;
  Answer AskSave(QWidget* parent, const QString& text) override;
  ConflictAnswer AskConflict(QWidget* parent, const QString& text, bool more) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& initial_dir) override;
  void Message(QWidget* parent, const QString& caption, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void CodecError(QWidget* parent, const QString& text) override;
};

class ScriptedDialogs final : public Dialogs {
 public:
  struct Asked {
    QString kind;  // "open", "save", "confirm", "overwrite", "folder", "message", "error", "codec"
    QString caption;
    QString text;
    FileDialogSpec spec;
    bool enter_says_no = false;  // a confirmation whose Enter answers No
  };

  // Answers, taken in order; an empty queue answers cancel / No. Ask takes
  // from `answers`, else from `confirms` (true Yes, false No), else No.
  std::deque<std::optional<FileChoice>> files;
  // A save dialog that asks before replacing (overwrite_prompt) records a
  // question of kind "replace" naming an existing file chosen; answered from
  // here (false: the save is called off), else yes, as a person would click.
  std::deque<bool> replaces;
  std::deque<bool> confirms;
  std::deque<Answer> answers;
  std::deque<ConflictAnswer> conflicts;
  std::vector<Asked> asked;
  // Called while a conflict question is up, before it is answered (what a
  // person might do meanwhile in another program).
  std::function<void()> while_asked;

  void QueueFile(const QString& path, int filter_index = 1) { files.push_back(FileChoice{{path}, filter_index}); }
  void QueueCancel() { files.push_back(std::nullopt); }
  // The texts of every box of the given kind, in order.
  QStringList Texts(const QString& kind) const;

  std::optional<FileChoice> OpenFile(QWidget*, const FileDialogSpec& spec) override;
  std::optional<FileChoice> SaveFile(QWidget*, const FileDialogSpec& spec) override;
  bool Confirm(QWidget*, const QString& text, Enter enter = Enter::kYes) override;
  Answer Ask(QWidget*, const QString& text, Enter enter = Enter::kYes) override;
  // Kind "overwrite"; answered from `conflicts`, else from `answers` for every
  // file at once (kYes Overwrite, kNo Keep mine, kCancel), else Keep mine.
  ConflictAnswer AskConflict(QWidget*, const QString& text, bool more) override;
  // Kind "folder" (spec.initial_dir, caption the title); answered from `files`.
  std::optional<QString> ChooseFolder(QWidget*, const QString& title, const QString& initial_dir) override;
  void Message(QWidget*, const QString& caption, const QString& text) override;
  void ShowError(QWidget*, const QString& text) override;
  void CodecError(QWidget*, const QString& text) override;
};

// The dialogs a window should use: a test may put a ScriptedDialogs in place
// for the whole process (SetDialogsOverride); otherwise `fallback`.
Dialogs& DialogsOr(Dialogs& fallback);
void SetDialogsOverride(Dialogs* dialogs);

// Puts `dialogs` in place for as long as it lives; the override goes with it,
// however the scope is left (a failed test assertion included).
class ScopedDialogsOverride {
 public:
  explicit ScopedDialogsOverride(Dialogs* dialogs) { SetDialogsOverride(dialogs); }
  ~ScopedDialogsOverride() { SetDialogsOverride(nullptr); }
  ScopedDialogsOverride(const ScopedDialogsOverride&) = delete;
  ScopedDialogsOverride& operator=(const ScopedDialogsOverride&) = delete;
};

// How every window shows the result of a piece of work: an error box with
// `summary` when the work was fatal or nothing was done (`done` false), else
// `summary` in a message box under the application's name (a run the user
// cancelled is no error: its summary says how far it got). `summary` is in
// the form the core wrote it (paths, names in the game's code page).
void ShowResult(Dialogs& dialogs, QWidget* parent, const Result& result, bool done, const std::string& summary);
// A summary from the core as a window shows it: its fixed sentences in the
// windows' language, the rest (names, paths, reasons) as written.
QString ShownMessage(const std::string& summary);
// The same with a summary the window has put together (translated lines, the core's converted).
void ShowResult(Dialogs& dialogs, QWidget* parent, const Result& result, bool done, const QString& summary);

// Each open or save dialog starts where its last choice was: the folder is
// kept per dialog (`dialog`, e.g. "packer/presetOpen") in the per-user
// settings. LastFolder gives it while it still exists, else `fallback`;
// KeepFolder keeps the folder of a choice made (none: nothing changes).
QString LastFolder(const char* dialog, const QString& fallback);
void KeepFolder(const char* dialog, const std::optional<FileChoice>& choice);

// "Open in...": the explorer names the file a plug-in should open in the
// workspace's vantrel.ini, under "<plugin>/OpenFile" (e.g. "TablesEditor");
// the plug-in's window takes the name once, as it first shows, and removes it.
inline constexpr const char* kWorkspaceSettings = "vantrel.ini";
void AskPluginToOpen(const std::string& workspace, const char* plugin, const QString& file);
QString TakeOpenRequest(const std::string& workspace, const char* plugin);

}  // namespace vantrel::ui
