// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of an animation.
#include "frame_player.h"

namespace vantrel::ui {

FramePlayer::FramePlayer(QObject* parent) : QObject(parent) {
  timer_.setInterval(delay_);
  connect(&timer_, &QTimer::timeout, this, &FramePlayer::Tick);
}

void FramePlayer::SetCount(int count) {
  count_ = count;
  Run();
}

void FramePlayer::SetDelay(int ms) {
  delay_ = ms;
  Run();
}

void FramePlayer::SetPlaying(bool on) {
  playing_ = on;
  Run();
}

// Starting an active timer begins its interval again, so every setter call restarts the current
// frame's time. playing_ outlives a stop: SetCount(1) halts the clock, a later SetCount(8) resumes
// it.
void FramePlayer::Run() {
  if (playing_ && count_ > 1 && delay_ > 0)
    timer_.start(delay_);
  else
    timer_.stop();
}

}  // namespace vantrel::ui
