// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of an animation, shared by the image viewer and the explorer's
// preview: while playing, Tick comes once a frame's delay; a sequence of
// fewer than two frames, or a delay of 0 or less, holds the frame.
#pragma once

#include <QObject>
#include <QTimer>

namespace vantrel::ui {

class FramePlayer final : public QObject {
  Q_OBJECT
 public:
  explicit FramePlayer(QObject* parent = nullptr);

  void SetCount(int count);  // frames in the sequence
  void SetDelay(int ms);     // a frame's time on screen
  void SetPlaying(bool on);  // asked to play (it runs when the sequence and delay allow)
  bool Running() const { return timer_.isActive(); }
  int Delay() const { return delay_; }
  QTimer* Timer() { return &timer_; }  // for tests that step the clock

 signals:
  void Tick();

 private:
  void Run();
  QTimer timer_;
  int count_ = 0;
  int delay_ = 100;
  bool playing_ = false;
};

}  // namespace vantrel::ui
