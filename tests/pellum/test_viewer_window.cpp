// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer window offscreen: buttons, animation, drawing modes,
// dragging, saving BMP sequences, damaged files; the plug-in run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "dialogs.h"
#include "explorer/core/plugins.h"
#include "image/reskin.h"
#include "image/writers.h"
#include "imagefiles.h"
#include "platform/library.h"
#include "plugins/pellum/ui/viewer_window.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::pellum::ViewerWindow;

namespace {

struct Viewer {
  TempDir dir;
  std::string ws;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<ViewerWindow> form;
  Viewer() {
    ws = dir.path().string() + "/";
    QSettings().clear();  // no last folders or window places from the test before
    ui::SetDialogsOverride(&dialogs);
    form = std::make_unique<ViewerWindow>(ws);
    form->show();
  }
  ~Viewer() { ui::SetDialogsOverride(nullptr); }
  template <class T>
  T* W(const char* name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  bool On(const char* button) { return W<QPushButton>(button)->isEnabled(); }
  QString Text(const char* label) { return W<QLabel>(label)->text(); }
  void Open(const std::string& name, const std::string& bytes) {
    WriteAll(ws + name, bytes);
    form->OpenFile(QString::fromStdString(ws + name));
  }
  std::vector<FrameSpec> Frames(int n) {
    std::vector<FrameSpec> out;
    for (int i = 1; i <= n; ++i) out.push_back(SolidFrame("f" + std::to_string(i), 2 + i, 3, 1));
    return out;
  }
};

}  // namespace

TEST(ImageViewer, StartState) {
  Viewer v;
  EXPECT_EQ(v.form->windowTitle(), "ImgForm");
  for (const char* b : {"FirstBtn", "PrevBtn", "NextBtn", "LastBtn"}) EXPECT_FALSE(v.On(b)) << b;
  EXPECT_EQ(v.W<QPushButton>("FirstBtn")->text(), "<<");
  EXPECT_EQ(v.W<QPushButton>("NextBtn")->text(), "->");
  EXPECT_TRUE(v.W<QCheckBox>("TransBox")->isChecked());
  EXPECT_TRUE(v.W<QCheckBox>("AntiBox")->isChecked());
  EXPECT_FALSE(v.W<QCheckBox>("ShadBox")->isEnabled());
  EXPECT_FALSE(v.W<QCheckBox>("AnimBox")->isEnabled());
  EXPECT_EQ(v.W<QSpinBox>("AnimSpeed")->value(), 100);
  EXPECT_EQ(v.W<QSpinBox>("AnimSpeed")->singleStep(), 5);
  EXPECT_EQ(v.W<QPushButton>("SaveBtn")->text(), "Save as bmp");
  EXPECT_FALSE(v.W<QProgressBar>("PB")->isVisible());
  // The parchment tile is a 200 x 200 opaque image.
  auto* cont = v.form->findChild<pellum::TiledContainer*>("DIBCont");
  ASSERT_NE(cont, nullptr);
  EXPECT_EQ(cont->Tile().size(), QSize(200, 200));
  EXPECT_FALSE(cont->Tile().hasAlphaChannel());
  // Resizing keeps the bar 8 pixels narrower than the status strip.
  v.form->resize(900, 600);
  QApplication::processEvents();
  EXPECT_EQ(v.W<QProgressBar>("PB")->width(), v.form->findChild<QWidget*>("Panel7")->width() - 8);
}

TEST(ImageViewer, ButtonsForOneAndFiveFrames) {
  Viewer v;
  v.Open("layers.one", LayerFile(v.Frames(1)));
  EXPECT_EQ(v.Text("Label2"), "Layer");
  EXPECT_EQ(v.Text("Label8"), "1");
  for (const char* b : {"FirstBtn", "PrevBtn", "NextBtn", "LastBtn"}) EXPECT_FALSE(v.On(b)) << b;
  EXPECT_FALSE(v.W<QCheckBox>("AnimBox")->isEnabled());
  EXPECT_FALSE(v.W<QCheckBox>("AntiBox")->isChecked());  // opened files show with anti-aliasing off
  v.Open("actor_sequence.five", CreatureFile(v.Frames(5)));
  EXPECT_EQ(v.Text("Label2"), "Creature");
  EXPECT_EQ(v.Text("Label8"), "5");
  EXPECT_EQ(v.Text("Label13"), "3");  // the width and height of the frame shown
  EXPECT_EQ(v.Text("Label15"), "3");
  EXPECT_EQ(v.Text("Label3"), "f1");
  EXPECT_TRUE(v.On("FirstBtn"));
  EXPECT_FALSE(v.On("PrevBtn"));
  EXPECT_TRUE(v.On("NextBtn"));
  EXPECT_TRUE(v.On("LastBtn"));
  EXPECT_TRUE(v.W<QCheckBox>("AnimBox")->isEnabled());
  v.form->LastBtnClick();
  EXPECT_EQ(v.Text("Label3"), "f5");
  EXPECT_EQ(v.Text("Label13"), "7");
  EXPECT_FALSE(v.On("NextBtn"));
  EXPECT_TRUE(v.On("PrevBtn"));
  v.form->PrevBtnClick();
  EXPECT_EQ(v.form->CurrentFrame(), 4);
  // An Object file changes only the file type; the frames stay and can be stepped.
  v.Open("adv_object.mine", "anything");
  EXPECT_EQ(v.Text("Label2"), "Object");
  EXPECT_EQ(v.Text("Label3"), "f4");
  v.form->FirstBtnClick();
  EXPECT_EQ(v.Text("Label3"), "f1");
  EXPECT_FALSE(v.W<QCheckBox>("ShadBox")->isEnabled());
}

TEST(ImageViewer, AnimationCyclesAndStops) {
  Viewer v;
  v.Open("layers.six", LayerFile(v.Frames(6)));
  v.form->LastBtnClick();
  v.form->PrevBtnClick();
  v.form->PrevBtnClick();  // frame 4
  auto* anim = v.W<QCheckBox>("AnimBox");
  anim->setChecked(true);
  v.form->AnimBoxClick();
  EXPECT_TRUE(v.form->Timer()->isActive());
  EXPECT_EQ(v.form->Timer()->interval(), 100);
  for (const char* b : {"FirstBtn", "PrevBtn", "NextBtn", "LastBtn"}) EXPECT_FALSE(v.On(b));
  EXPECT_FALSE(v.W<QCheckBox>("TransBox")->isEnabled());
  QStringList shown;
  for (int i = 0; i < 4; ++i) {
    v.form->DIBTimerTimer();
    shown << v.Text("Label3");
  }
  EXPECT_EQ(shown, (QStringList{"f5", "f6", "f1", "f2"}));
  // Speed 0 freezes, 100 resumes.
  v.W<QSpinBox>("AnimSpeed")->setValue(0);
  EXPECT_FALSE(v.form->Timer()->isActive());
  v.W<QSpinBox>("AnimSpeed")->setValue(100);
  EXPECT_TRUE(v.form->Timer()->isActive());
  // Stopped at frame 6: "->" off, "<-" on; anti-aliasing only for alpha files.
  v.form->DIBTimerTimer();
  v.form->DIBTimerTimer();
  v.form->DIBTimerTimer();
  v.form->DIBTimerTimer();
  EXPECT_EQ(v.Text("Label3"), "f6");
  anim->setChecked(false);
  v.form->AnimBoxClick();
  EXPECT_FALSE(v.form->Timer()->isActive());
  EXPECT_FALSE(v.On("NextBtn"));
  EXPECT_TRUE(v.On("PrevBtn"));
  EXPECT_TRUE(v.W<QCheckBox>("TransBox")->isEnabled());
  EXPECT_FALSE(v.W<QCheckBox>("AntiBox")->isEnabled());
  // Opening another file while animating stops it and shows frame 1.
  anim->setChecked(true);
  v.form->AnimBoxClick();
  v.Open("actor_sequence.two", CreatureFile(v.Frames(2)));
  EXPECT_FALSE(anim->isChecked());
  EXPECT_FALSE(v.form->Timer()->isActive());
  EXPECT_EQ(v.Text("Label3"), "f1");
}

TEST(ImageViewer, DrawingModesAndDragging) {
  Viewer v;
  FrameSpec f = SolidFrame("m", 2, 1, 0);  // two pixels of palette index 0
  f.pixels = std::string("\x00\x01", 2);
  f.palette = {{10, 20, 30}, {40, 50, 60}};
  v.Open("layers.modes", LayerFile({f}));
  auto* img = v.form->findChild<pellum::FrameImage*>("DIBImg");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pos(), QPoint(5, 5));
  EXPECT_EQ(img->size(), QSize(2, 1));
  // Transparent on, anti-aliasing off: the palette-0 pixel disappears.
  EXPECT_EQ(qAlpha(img->Shown().pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img->Shown().pixel(1, 0)), 255);
  // Anti-aliasing on: blended by its own alpha (255 for plain frames): drawn.
  v.W<QCheckBox>("AntiBox")->setChecked(true);
  v.form->AntiBoxClick();
  EXPECT_EQ(qAlpha(img->Shown().pixel(0, 0)), 255);
  EXPECT_EQ(img->Shown().pixel(0, 0), qRgba(30, 20, 10, 255));
  // Both off: opaque.
  v.W<QCheckBox>("AntiBox")->setChecked(false);
  v.W<QCheckBox>("TransBox")->setChecked(false);
  v.form->TransBoxClick();
  EXPECT_EQ(qAlpha(img->Shown().pixel(0, 0)), 255);
  // Dragging moves it; a Creature keeps the place, a Layer goes back to (5, 5).
  QTest::mousePress(img, Qt::LeftButton, {}, QPoint(1, 0));
  QMouseEvent move(QEvent::MouseMove, QPointF(21, 30), img->mapToGlobal(QPointF(21, 30)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(img, &move);
  QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(21, 30));
  EXPECT_EQ(img->pos(), QPoint(25, 35));
  v.Open("actor_sequence.c", CreatureFile({SolidFrame("c", 3, 3)}));
  EXPECT_EQ(img->pos(), QPoint(25, 35));
  v.Open("layers.l", LayerFile({SolidFrame("l", 3, 3)}));
  EXPECT_EQ(img->pos(), QPoint(5, 5));
}

TEST(ImageViewer, SavesEveryFrameAsBmp) {
  Viewer v;
  std::vector<FrameSpec> frames = {SolidFrame("a", 2, 2), SolidFrame("b", 3, 2), SolidFrame("c", 4, 2)};
  v.Open("layers.abc", LayerFile(frames));
  fs::create_directory(v.dir.path() / "out");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.form->SaveBtnClick();
  const ui::FileDialogSpec spec = v.dialogs.asked.end()[-2].spec;
  EXPECT_EQ(v.dialogs.asked.back().text.toStdString(),
            "3 frames written: " + v.ws + "out/x_a.bmp to " + v.ws + "out/x_c.bmp.");
  EXPECT_EQ(spec.title, "Save as Bmp sequence");
  EXPECT_EQ(spec.filter, "Bmp files|*.bmp");
  EXPECT_EQ(spec.initial_dir.toStdString(), v.ws);
  for (const char* n : {"x_a.bmp", "x_b.bmp", "x_c.bmp"}) EXPECT_TRUE(Exists(v.ws + "out/" + n)) << n;
  EXPECT_EQ(ReadAll(v.ws + "out/x_b.bmp").substr(0, 2), "BM");
  EXPECT_FALSE(v.W<QProgressBar>("PB")->isVisible());
  // A folder that can't take the files: the error, the bar left where it stopped.
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "missing/x"));
  v.form->SaveBtnClick();
  EXPECT_EQ(v.dialogs.asked.end()[-2].spec.initial_dir.toStdString(), v.ws + "out/");  // the last save's folder
  EXPECT_TRUE(v.dialogs.Texts("error").last().startsWith("Cannot create file"));
  EXPECT_TRUE(v.dialogs.Texts("error").last().endsWith("\n0 of 3 frames were written."));
  EXPECT_TRUE(v.W<QProgressBar>("PB")->isVisible());
  // Frames of the same name keep a file each; a read-only one stops the save after those before it.
  v.Open("layers.same", LayerFile({SolidFrame("a", 2, 2), SolidFrame("a", 3, 2), SolidFrame("c", 4, 2)}));
  fs::permissions(v.ws + "out/x_c.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.dialogs.confirms = {true};  // x_a.bmp and x_c.bmp are there: replaced
  v.form->SaveBtnClick();
  EXPECT_EQ(ReadAll(v.ws + "out/x_a~2.bmp").substr(0, 2), "BM");
  EXPECT_NE(ReadAll(v.ws + "out/x_a.bmp"), ReadAll(v.ws + "out/x_a~2.bmp"));
  EXPECT_EQ(v.dialogs.Texts("error").last(), QString::fromStdString("Cannot create file " + v.ws +
                                                                    "out/x_c.bmp (the file is read-only)\n"
                                                                    "2 of 3 frames were written."));
}

TEST(ImageViewer, DamagedAndEmptyFilesStayInsideTheirFrames) {
  Viewer v;
  v.Open("layers.six", LayerFile(v.Frames(6)));
  v.form->LastBtnClick();  // frame 6 of the old file
  const std::string file = LayerFile(v.Frames(3));
  v.Open("layers.cut", file.substr(0, file.size() - 3));  // the third frame is cut
  EXPECT_EQ(v.dialogs.Texts("message"), QStringList{"Bad data in file"});
  EXPECT_EQ(v.form->Frames().size(), 2u);
  EXPECT_EQ(v.Text("Label8"), "3");
  EXPECT_LE(v.form->CurrentFrame(), 2);
  v.form->LastBtnClick();
  EXPECT_EQ(v.form->CurrentFrame(), 2);
  EXPECT_FALSE(v.On("NextBtn"));
  v.form->DIBTimerTimer();
  EXPECT_EQ(v.form->CurrentFrame(), 1);
  // No frames at all: nothing shown, nothing enabled, saving writes nothing.
  v.Open("layers.none", LayerFile({}, 0));
  EXPECT_TRUE(v.form->Frames().empty());
  EXPECT_EQ(v.form->CurrentFrame(), 0);
  for (const char* b : {"FirstBtn", "PrevBtn", "NextBtn", "LastBtn"}) EXPECT_FALSE(v.On(b));
  v.form->NextBtnClick();
  v.form->DIBTimerTimer();
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "y"));
  v.form->SaveBtnClick();
  EXPECT_FALSE(Exists(v.ws + "y_f1.bmp"));
}

TEST(ImagePlugin, RunsAndUnloads) {
  TempDir ws;
  fs::copy_file(PELLUM_PLUGIN, ws.path() / "pellum.vnp");
  WriteAll(ws / "layers.x", LayerFile({SolidFrame("x", 4, 4)}));
  ui::ScriptedDialogs dialogs;
  ui::ScopedDialogsOverride guard(&dialogs);
  for (int run = 0; run < 2; ++run) {
    QTimer::singleShot(0, [] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->windowTitle(), "ImgForm");
      // Click the layer file in the list: decoded and shown.
      auto* files = w->findChild<QListWidget*>("FileBox");
      ASSERT_NE(files, nullptr);
      const auto found = files->findItems("layers.x", Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      files->setCurrentItem(found[0]);
      EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "Layer");
      w->close();
    });
    bool result = true;
    EXPECT_EQ(TextOf(RunPlugin(
                  ws.path().string() + "/", "pellum.vnp",
                  [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }, &result)),
              "");
    EXPECT_FALSE(result);  // no control gives the OK result
    EXPECT_FALSE(Library::IsLoaded(ws / "pellum.vnp"));
  }
}

TEST(ImageViewer, ClickingTheSelectedFileAgainReloadsItAndEscClosesNothing) {
  Viewer v;
  WriteAll(v.ws + "layers.x", LayerFile(v.Frames(2)));
  v.form->SetFolder(QString::fromStdString(v.ws));
  auto* files = v.W<QListWidget>("FileBox");
  const auto items = files->findItems("layers.x", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  const QPoint at = files->visualItemRect(items[0]).center();
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(v.Text("Label8"), "2");
  // Extracted anew with three frames: a second click on the same file shows them.
  WriteAll(v.ws + "layers.x", LayerFile(v.Frames(3)));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(v.Text("Label8"), "3");
  EXPECT_EQ(v.form->Frames().size(), 3u);
  QTest::keyClick(v.form.get(), Qt::Key_Escape);
  EXPECT_TRUE(v.form->isVisible());
}

TEST(ImageViewer, SavesEveryFrameAsPng) {
  Viewer v;
  v.Open("layers.abc", LayerFile({SolidFrame("a", 2, 2), SolidFrame("a", 3, 2), SolidFrame("c", 4, 2)}));
  QPushButton* png = v.W<QPushButton>("SavePngBtn");
  EXPECT_EQ(png->text(), "Save as png");
  fs::create_directory(v.dir.path() / "out");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  png->click();
  const ui::FileDialogSpec spec = v.dialogs.asked.end()[-2].spec;
  EXPECT_EQ(spec.title, "Save as Png sequence");
  EXPECT_EQ(spec.filter, "Png files|*.png");
  for (const char* n : {"x_a.png", "x_a~2.png", "x_c.png"})
    EXPECT_EQ(ReadAll(v.ws + "out/" + n).substr(0, 8), "\x89PNG\r\n\x1a\n") << n;
  EXPECT_FALSE(v.W<QProgressBar>("PB")->isVisible());
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "missing/x"));
  png->click();
  EXPECT_TRUE(v.dialogs.Texts("error").last().endsWith("\n0 of 3 frames were written."));
}

TEST(ImageViewer, SavesTheAnimationAsGifAtItsSpeed) {
  Viewer v;
  v.Open("layers.abc", LayerFile({SolidFrame("a", 2, 2), SolidFrame("b", 3, 2), SolidFrame("c", 4, 2)}));
  QPushButton* gif = v.W<QPushButton>("SaveGifBtn");
  EXPECT_EQ(gif->text(), "Save as gif");
  v.W<QSpinBox>("AnimSpeed")->setValue(150);
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "walk.gif"));
  gif->click();
  EXPECT_EQ(v.dialogs.asked.end()[-2].spec.filter, "Gif files|*.gif");
  EXPECT_EQ(v.dialogs.asked.back().text.toStdString(), "Animation of 3 frames written to " + v.ws + "walk.gif.");
  EXPECT_EQ(ReadAll(v.ws + "walk.gif").substr(0, 6), "GIF89a");
  if (HaveProgram("identify")) {
    EXPECT_EQ(Shell("identify -format '%T %w ' '" + v.ws + "walk.gif'").out, "15 2 15 3 15 4 ");
  }
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "missing/walk.gif"));
  gif->click();
  EXPECT_TRUE(v.dialogs.Texts("error").last().startsWith("Cannot create file"))
      << v.dialogs.Texts("error").last().toStdString();
}

// The picture's pop-up menu: the frame shown saved as one PNG, or copied as shown.
TEST(ImageViewer, PictureMenuSavesOrCopiesTheFrameShown) {
  Viewer v;
  v.Open("layers.two", LayerFile(v.Frames(2)));
  v.form->NextBtnClick();  // frame 2: 4 x 3
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "one.png"));
  v.W<QAction>("SaveFramePng")->trigger();
  const auto save = std::find_if(v.dialogs.asked.rbegin(), v.dialogs.asked.rend(),
                                 [](const ui::ScriptedDialogs::Asked& a) { return a.kind == "save"; });
  ASSERT_NE(save, v.dialogs.asked.rend());
  EXPECT_EQ(save->spec.file_name.toStdString(), "f2.png");
  EXPECT_EQ(v.dialogs.Texts("message").last().toStdString(), "Frame 2 written to " + v.ws + "one.png.");
  const std::string png = ReadAll(v.ws + "one.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 4u);  // IHDR width
  EXPECT_EQ(be32(20), 3u);  // IHDR height
  v.W<QAction>("CopyFrame")->trigger();
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4, 3));
}

// Import frames: an edited PNG of the sequence (its name chosen among the
// others) is put back into the file shown; the viewer shows the re-skinned
// frames, decoded, and Save re-skinned file writes what the encoder gives.
TEST(ImageViewer, ImportedFramesAreShownReskinnedAndSaved) {
  Viewer v;
  FrameSpec a = SolidFrame("a", 3, 2, 1), b = SolidFrame("b", 2, 2, 1);
  a.palette = b.palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}};
  const std::string file = LayerFile({a, b});
  v.Open("layers.abc", file);
  fs::create_directory(v.dir.path() / "out");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.W<QPushButton>("SavePngBtn")->click();
  // b's second row painted green in an image editor.
  image::PngRead edited = image::ReadPng(v.ws + "out/x_b.png");
  ASSERT_TRUE(edited.Ok());
  edited.frame.Pixels()[2] = edited.frame.Pixels()[3] = 0xFF00FF00;
  ASSERT_TRUE(image::WritePng(v.ws + "out/x_b.png", edited.frame).Ok());
  ASSERT_TRUE(v.form->ImportFrames({QString::fromStdString(v.ws + "out/x_b.png")}));
  EXPECT_TRUE(v.dialogs.Texts("message").last().startsWith("frame a: 0 pixels changed\nframe b: 2 pixels changed"))
      << v.dialogs.Texts("message").last().toStdString();
  ASSERT_EQ(v.form->Frames().size(), 2u);
  EXPECT_EQ(v.form->Frames()[1].Pixels()[3], 0xFF00FF00u);  // shown as the game will draw it
  EXPECT_EQ(v.form->Frames()[1].Pixels()[0], 0xFF0000FFu);  // the first row as it was
  EXPECT_TRUE(v.form->Reskinned());
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/layers.abc"));
  v.form->SaveReskinnedClick();
  const std::string saved = ReadAll(v.ws + "out/layers.abc");
  ASSERT_EQ(saved.size(), file.size());
  std::vector<image::NewPicture> pictures;
  image::DecoderState st;
  NullProgress quiet;
  const auto frames = image::DecodeFrames(file, image::ImageKind::Layer, st, quiet).frames;
  ASSERT_EQ(image::ReadPngPictures(v.ws + "out/x", frames, pictures), "");
  EXPECT_TRUE(saved == image::Reskin(file, image::ImageKind::Layer, pictures).bytes);
  // A file that is no frame of it: refused, nothing changed.
  WriteAll(v.ws + "out/other.png", ReadAll(v.ws + "out/x_a.png"));
  EXPECT_FALSE(v.form->ImportFrames({QString::fromStdString(v.ws + "out/other.png")}));
  EXPECT_TRUE(v.dialogs.Texts("error").last().endsWith("; nothing was changed."));
}

// Saving frames over files already there asks once, naming the first and
// how many others; Enter (No) writes nothing, Yes replaces them all. The GIF
// asks as any save does.
TEST(ImageViewer, SavingFramesOverExistingFilesAsksFirst) {
  Viewer v;
  FrameSpec a = SolidFrame("a", 3, 2, 1), b = SolidFrame("b", 2, 2, 1), c = SolidFrame("c", 2, 1, 1);
  v.Open("layers.abc", LayerFile({a, b, c}));
  fs::create_directory(v.dir.path() / "out");
  WriteAll(v.ws + "out/x_a.png", "my edit of a");
  WriteAll(v.ws + "out/x_c.png", "my edit of c");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.dialogs.confirms = {false};
  v.W<QPushButton>("SavePngBtn")->click();
  ASSERT_EQ(v.dialogs.Texts("confirm").size(), 1);
  EXPECT_EQ(v.dialogs.Texts("confirm")[0].toStdString(),
            v.ws + "out/x_a.png and 1 other frame files already exist. Replace them?");
  EXPECT_TRUE(v.dialogs.asked.back().enter_says_no);
  EXPECT_EQ(ReadAll(v.ws + "out/x_a.png"), "my edit of a");
  EXPECT_EQ(ReadAll(v.ws + "out/x_c.png"), "my edit of c");
  EXPECT_FALSE(Exists(v.ws + "out/x_b.png"));  // nothing written at all
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.dialogs.confirms = {true};
  v.W<QPushButton>("SavePngBtn")->click();
  EXPECT_TRUE(image::ReadPng(v.ws + "out/x_a.png").Ok());
  EXPECT_TRUE(image::ReadPng(v.ws + "out/x_c.png").Ok());
  // Nothing there: no question.
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/y"));
  v.W<QPushButton>("SaveBtn")->click();
  EXPECT_EQ(v.dialogs.Texts("confirm").size(), 2);
  // The GIF's save dialog asks before it replaces a file.
  WriteAll(v.ws + "out/anim.gif", "mine");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/anim.gif"));
  v.dialogs.replaces = {false};
  v.W<QPushButton>("SaveGifBtn")->click();
  EXPECT_EQ(v.dialogs.Texts("replace").size(), 1);
  EXPECT_EQ(ReadAll(v.ws + "out/anim.gif"), "mine");
}

// The file kind shows whole, re-skinned too, and nothing beside it is covered.
TEST(ImageViewer, TheFileKindIsNeverCut) {
  Viewer v;
  v.Open("actor_sequence.one", CreatureFile(v.Frames(1)));
  fs::create_directory(v.dir.path() / "out");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.W<QPushButton>("SavePngBtn")->click();
  ASSERT_TRUE(v.form->ImportFrames({QString::fromStdString(v.ws + "out/x_f1.png")}))
      << v.dialogs.Texts("error").join("\n").toStdString();
  auto* kind = v.W<QLabel>("Label2");
  EXPECT_EQ(kind->text(), "Creature (re-skinned)");
  EXPECT_GE(kind->width(), kind->sizeHint().width());
  EXPECT_LT(kind->geometry().right(), v.W<QLabel>("Label12")->x());  // the Width caption beside it
}

// Soft edges in a frame without alpha: the refusal offers to round them, as
// --flatten does; No leaves everything as it was. Saving with nothing loaded
// says so instead of asking for a name.
TEST(ImageViewer, ImportFramesOffersToRoundSoftEdgesAndSavingNothingSaysSo) {
  Viewer v;
  v.dialogs.confirms = {};
  v.W<QPushButton>("SavePngBtn")->click();
  v.W<QPushButton>("SaveBtn")->click();
  EXPECT_TRUE(v.dialogs.Texts("save").isEmpty());
  EXPECT_EQ(v.dialogs.Texts("message"),
            QStringList(2, "There is no frame to save: choose a Creature or Layer file first."));
  FrameSpec a = SolidFrame("a", 3, 2, 1);
  const std::string file = LayerFile({a});
  v.Open("layers.soft", file);
  fs::create_directory(v.dir.path() / "out");
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/x"));
  v.W<QPushButton>("SavePngBtn")->click();
  image::PngRead edited = image::ReadPng(v.ws + "out/x_a.png");
  ASSERT_TRUE(edited.Ok());
  edited.frame.Pixels()[0] = 0x40FF0000;  // a quarter opaque: clear once rounded
  edited.frame.Pixels()[1] = 0xC0000000;  // three quarters: opaque
  ASSERT_TRUE(image::WritePng(v.ws + "out/x_a.png", edited.frame).Ok());
  const QStringList png{QString::fromStdString(v.ws + "out/x_a.png")};
  v.dialogs.confirms = {false};
  EXPECT_FALSE(v.form->ImportFrames(png));
  ASSERT_EQ(v.dialogs.Texts("confirm").size(), 1);
  EXPECT_TRUE(
      v.dialogs.Texts("confirm")[0].contains("pixels are partly transparent, which a frame without alpha cannot hold"))
      << v.dialogs.Texts("confirm")[0].toStdString();
  EXPECT_TRUE(
      v.dialogs.Texts("confirm")[0].endsWith("Round them (opaque from half opacity up, clear below) and import?"));
  EXPECT_FALSE(v.form->Reskinned());
  v.dialogs.confirms = {true};
  ASSERT_TRUE(v.form->ImportFrames(png));
  ASSERT_TRUE(v.form->Reskinned());
  // What the command line's --flatten makes of the same picture.
  std::vector<image::NewPicture> pictures;
  image::DecoderState st;
  NullProgress quiet;
  const auto frames = image::DecodeFrames(file, image::ImageKind::Layer, st, quiet).frames;
  ASSERT_EQ(image::ReadPngPictures(v.ws + "out/x", frames, pictures), "");
  image::ReskinOptions flatten;
  flatten.flatten = true;
  const image::ReskinResult expected = image::Reskin(file, image::ImageKind::Layer, pictures, flatten);
  ASSERT_TRUE(expected.Succeeded());
  EXPECT_GT(expected.frames.at(0).changed, 0u);
  v.dialogs.QueueFile(QString::fromStdString(v.ws + "out/layers.soft"));
  v.form->SaveReskinnedClick();
  EXPECT_TRUE(ReadAll(v.ws + "out/layers.soft") == expected.bytes);
}
