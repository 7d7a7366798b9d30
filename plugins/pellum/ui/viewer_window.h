// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer window: browse, click a Creature or Layer file, step or
// animate its frames over a parchment background, drag the picture, save BMPs.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <string>
#include <vector>

#include "dialogs.h"
#include "frame_player.h"
#include "image/writers.h"
#include "plugins/pellum/core/viewer_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vantrel::ui {
class FolderLists;
}

namespace vantrel::pellum {

using image::DecoderState;
using image::Frame;

// The plug-in's process-wide values.
struct ViewerState {
  std::string workspace;  // the host's workspace folder, with its final separator
  std::string file_path;  // the file last clicked
};

// Draws the 200 x 200 parchment tile over its whole area; holds the picture.
class TiledContainer final : public QWidget {
 public:
  explicit TiledContainer(QWidget* parent);
  const QImage& Tile() const { return tile_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage tile_;
};

// Shows one frame: blended by alpha (Masked), without its transparent colour
// (Transparent), or opaque; the left button drags it in 1-pixel steps.
class FrameImage final : public QWidget {
 public:
  explicit FrameImage(QWidget* parent);
  void Show(const Frame* frame, bool masked, bool transparent);
  const QImage& Shown() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QImage image_;
  bool dragging_ = false;
  QPoint grab_;
};

class ViewerWindow final : public QDialog {
  Q_OBJECT
 public:
  explicit ViewerWindow(const std::string& workspace, QWidget* parent = nullptr);

  void FormShow();
  void FileBoxClick();
  void FirstBtnClick();
  void PrevBtnClick();
  void NextBtnClick();
  void LastBtnClick();
  void TransBoxClick();
  void AntiBoxClick();
  void AnimBoxClick();
  void DIBTimerTimer();
  void AnimSpeedChange(int value);
  void SaveBtnClick();
  void SavePngBtnClick();  // the same sequence as RGBA PNG files
  void SaveGifBtnClick();  // one looping animated GIF at the viewer's speed
  void SaveFramePng();     // the picture's pop-up menu: the frame shown as one PNG
  void CopyFrame();        // ... or onto the clipboard, as shown
  // The picture's pop-up menu: edited frames (a PNG sequence as Save as png
  // wrote it, or a sprite sheet with its list) put back into the file shown,
  // keeping its structure; the re-skinned frames are shown at once, decoded
  // as the game would. False when nothing was taken.
  bool ImportFrames(const QStringList& files);
  void ImportFramesClick();
  // ... then the re-skinned file saved under a name chosen.
  bool SaveReskinned(const QString& path);
  void SaveReskinnedClick();
  bool Reskinned() const { return !reskinned_.empty(); }

  // Opens a file as a click on it in the file list does.
  void OpenFile(const QString& path);
  void SetFolder(const QString& folder);

  int CurrentFrame() const { return current_; }
  const std::vector<Frame>& Frames() const { return frames_; }
  QTimer* Timer() { return player_.Timer(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* BuildFolderPanel();
  QWidget* BuildControlPanel();
  QWidget* BuildPictureArea();
  void Wire();
  // Before frames are saved under `base`: true when none of their files is
  // there, or the user agrees to replace those that are (asked once).
  void ShowFileType(const QString& text);  // the file kind, whole
  bool MayReplaceFrames(const std::string& base, bool png);
  void SaveSequence(bool png);  // Save as bmp / Save as png
  int row_before_press_ = -1;   // the file list's current row when the mouse was pressed
  int Count() const;            // frames that can be stepped through
  void ShowCurrentFrame();
  void UpdateNavButtons();
  void UpdateAnimBox();
  void Step(int frame);
  void RunTimer();

  ViewerState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  DecoderState state_;
  std::vector<Frame> frames_;
  std::string reskinned_;  // the file shown, re-skinned and not yet saved (else empty)
  uint16_t count_ = 0;     // N of the last Creature or Layer file
  int current_ = 0;
  bool animating_ = false;

  ui::FolderLists* folders_;
  QListWidget* fileList_;
  QLabel *fileType_, *frameCount_, *frameWidth_, *frameHeight_, *frameName_;
  QPushButton *firstButton_, *prevButton_, *nextButton_, *lastButton_, *saveBmpButton_, *savePngButton_,
      *saveGifButton_;
  QCheckBox *transparentBox_, *maskBox_, *shadowBox_, *animateBox_;
  QSpinBox* speedBox_;
  TiledContainer* picture_;
  FrameImage* frameImage_;
  QWidget* progressPanel_;
  QProgressBar* progress_;
  ui::FramePlayer player_;
  bool shown_once_ = false;
};

}  // namespace vantrel::pellum
