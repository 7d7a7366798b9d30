// SPDX-License-Identifier: GPL-3.0-or-later
// A decoded frame as a picture on screen: blended by its own alpha
// (Antialiasing), or with its transparent colour hidden (Transparent), or as
// stored.
#pragma once

#include <QImage>

#include "image/decode.h"

namespace vantrel::ui {

inline QImage FrameToImage(const image::Frame& f, bool masked, bool transparent) {
  QImage img(f.width, f.height, QImage::Format_ARGB32);
  const uint32_t key = image::TransparentKey(f);
  for (int y = 0; y < f.height; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    const uint32_t* src = f.Pixels() + size_t(y) * size_t(f.width);
    for (int x = 0; x < f.width; ++x) {
      const uint32_t rgb = src[x] & 0x00FFFFFF;
      if (masked)
        dst[x] = src[x];  // blended by its own alpha
      else if (transparent)
        dst[x] = rgb == key ? 0u : (rgb | 0xFF000000u);
      else
        dst[x] = rgb | 0xFF000000u;
    }
  }
  return img;
}

}  // namespace vantrel::ui
