// SPDX-License-Identifier: GPL-3.0-or-later
// make-icon: draws the program's icon from one list of shapes, as an SVG file
// and as PNG files of the sizes asked for (Qt's painter and PNG writer).
//   make-icon OUT.svg SIZE:OUT.png...
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One shape on a 256 x 256 canvas: a rounded rectangle (`points` = {x, y, w,
// h}) or a polygon (`points` = x, y pairs), filled, with an optional outline.
struct Shape {
  bool polygon;
  std::vector<double> points;
  double radius;
  const char* fill;
  const char* stroke;  // "" for none
  double width;
};

// An archive chest on a blue tile: its lid, a gold band and a lock.
const std::vector<Shape> kShapes = {
    {false, {16, 16, 224, 224}, 44, "#2e4a6b", "", 0},
    {false, {52, 104, 152, 108}, 10, "#b5773a", "#4a2e12", 8},
    {true, {44, 104, 212, 104, 194, 58, 62, 58}, 0, "#d6975a", "#4a2e12", 8},
    {false, {114, 58, 28, 154}, 0, "#e8c547", "#4a2e12", 6},
    {false, {104, 118, 48, 40}, 8, "#f6e08c", "#4a2e12", 6},
    {false, {124, 130, 8, 16}, 3, "#4a2e12", "", 0},
};

std::string Svg() {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  char buf[512];
  for (const Shape& s : kShapes) {
    std::string outline;
    if (*s.stroke) {
      std::snprintf(buf, sizeof buf, " stroke=\"%s\" stroke-width=\"%g\" stroke-linejoin=\"round\"", s.stroke, s.width);
      outline = buf;
    }
    if (s.polygon) {
      std::string pts;
      for (size_t i = 0; i + 1 < s.points.size(); i += 2) {
        std::snprintf(buf, sizeof buf, "%s%g,%g", pts.empty() ? "" : " ", s.points[i], s.points[i + 1]);
        pts += buf;
      }
      out += "  <polygon points=\"" + pts + "\" fill=\"" + s.fill + "\"" + outline + "/>\n";
    } else {
      std::snprintf(buf, sizeof buf, "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"",
                    s.points[0], s.points[1], s.points[2], s.points[3], s.radius, s.fill);
      out += buf + outline + "/>\n";
    }
  }
  return out + "</svg>\n";
}

QImage Png(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);
  for (const Shape& s : kShapes) {
    QPainterPath path;
    if (s.polygon) {
      QPolygonF poly;
      for (size_t i = 0; i + 1 < s.points.size(); i += 2) poly << QPointF(s.points[i], s.points[i + 1]);
      path.addPolygon(poly);
      path.closeSubpath();
    } else {
      path.addRoundedRect(QRectF(s.points[0], s.points[1], s.points[2], s.points[3]), s.radius, s.radius);
    }
    p.fillPath(path, QColor(s.fill));
    if (*s.stroke) {
      QPen pen(QColor(s.stroke), s.width);
      pen.setJoinStyle(Qt::RoundJoin);
      p.strokePath(path, pen);
    }
  }
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make-icon OUT.svg [SIZE:OUT.png...]\n");
    return 64;
  }
  std::ofstream svg(argv[1], std::ios::binary);
  svg << Svg();
  if (!svg.flush()) {
    std::fprintf(stderr, "make-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    const int size = colon == std::string::npos ? 0 : std::atoi(arg.substr(0, colon).c_str());
    if (size <= 0 || !Png(size).save(QString::fromStdString(arg.substr(colon + 1)), "PNG")) {
      std::fprintf(stderr, "make-icon: cannot write %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
