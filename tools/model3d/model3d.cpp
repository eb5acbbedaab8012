// model3d.cpp - builds the intro's solid model from an outline description.
//
// The source describes flat pieces (an outline and its holes, made of corner
// points, rounded corners and arcs); each piece is extruded into a closed
// solid: a front cap, a back cap and the side walls, every triangle wound so
// that its normal points out of the solid. The tool checks that the mesh is
// closed, that no triangle is degenerate and that the vertex and face counts
// are the ones the source declares, then writes the model bytes (vertices as
// three little-endian floats, then faces as three little-endian signed 16-bit
// vertex numbers) to a file the build embeds, and optionally a Wavefront OBJ
// file for a look in a 3D viewer.
//
// usage: model3d SOURCE OUTPUT.bin [OUTPUT.obj]
//
// Source lines ('#' starts a comment):
//   vertices N | faces N          the counts the mesh must come out with
//   thickness T                   extrusion depth along model y, centred on 0
//   baseline Z                    model z of outline y = 0 (outline y is up)
//   piece NAME XOFFSET            starts a piece, outline x shifted by XOFFSET
//   bevel WIDTH DEPTH             chamfers the piece's front edges: the front
//                                 cap is the outline moved WIDTH inwards, the
//                                 chamfer reaches the full outline DEPTH back
//   outline | hole                starts the outer contour or a hole of it
//   point X Y [round R N] [split K]
//                                 a corner; "round" replaces it by an arc of
//                                 radius R in N segments touching both edges;
//                                 "split" cuts the straight edge to the next
//                                 item into K equal pieces
//   arc CX CY R A0 A1 N [split K] points on a circle from angle A0 to A1
//                                 (degrees), N segments, both ends included
//   circle CX CY R N              a whole contour: N points on a circle
// The whole object is centred on x = 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Vec2 {
  double x = 0, y = 0;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
Vec2 Unit(Vec2 a) { return a * (1.0 / Length(a)); }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// One item of a contour as written in the source.
struct Item {
  enum Kind { kPoint, kArc, kCircle } kind = kPoint;
  Vec2 at;            // corner, or arc/circle centre
  double radius = 0;  // rounding radius, or arc radius
  double fromDeg = 0, toDeg = 0;
  int segments = 0;  // 0: a sharp corner
  int split = 1;     // pieces of the straight edge to the next item
  int line = 0;
};

struct Contour {
  bool hole = false;
  std::vector<Item> items;
  std::vector<Vec2> points;  // expanded
};

struct Piece {
  std::string name;
  double xOffset = 0;
  double bevelWidth = 0, bevelDepth = 0;  // front edge chamfer; 0: none
  std::vector<Contour> contours;          // [0] the outline, then holes
};

struct Source {
  int vertices = -1, faces = -1;
  double thickness = 20, baseline = 0;
  std::vector<Piece> pieces;
};

Source ReadSource(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  Source src;
  std::string text;
  int lineNo = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream line(text);
    std::string word;
    if (!(line >> word)) continue;
    auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
    auto need = [&](auto& value) {
      if (!(line >> value)) Fail(where() + "missing number after " + word);
    };
    auto contour = [&]() -> Contour& {
      if (src.pieces.empty() || src.pieces.back().contours.empty())
        Fail(where() + word + " outside an outline or hole");
      return src.pieces.back().contours.back();
    };
    // An item of the current line with its position read.
    auto placed = [&](Item::Kind kind) {
      Item item;
      item.kind = kind;
      item.line = lineNo;
      need(item.at.x);
      need(item.at.y);
      return item;
    };
    auto tail = [&](Item& item) {
      std::string option;
      while (line >> option) {
        if (option == "round" && item.kind == Item::kPoint) {
          need(item.radius);
          need(item.segments);
        } else if (option == "split") {
          need(item.split);
          if (item.split < 1) Fail(where() + "split must be at least 1");
        } else {
          Fail(where() + "unknown option " + option);
        }
      }
    };
    if (word == "vertices") {
      need(src.vertices);
    } else if (word == "faces") {
      need(src.faces);
    } else if (word == "thickness") {
      need(src.thickness);
    } else if (word == "baseline") {
      need(src.baseline);
    } else if (word == "piece") {
      Piece piece;
      if (!(line >> piece.name)) Fail(where() + "piece needs a name");
      need(piece.xOffset);
      src.pieces.push_back(piece);
    } else if (word == "bevel") {
      if (src.pieces.empty()) Fail(where() + "bevel before any piece");
      need(src.pieces.back().bevelWidth);
      need(src.pieces.back().bevelDepth);
      if (src.pieces.back().bevelWidth <= 0 || src.pieces.back().bevelDepth <= 0)
        Fail(where() + "a bevel needs a width and a depth above 0");
    } else if (word == "outline" || word == "hole") {
      if (src.pieces.empty()) Fail(where() + word + " before any piece");
      Piece& piece = src.pieces.back();
      if ((word == "outline") != piece.contours.empty())
        Fail(where() + "each piece has one outline, first, then its holes");
      Contour c;
      c.hole = word == "hole";
      piece.contours.push_back(c);
    } else if (word == "point") {
      Item item = placed(Item::kPoint);
      tail(item);
      contour().items.push_back(item);
    } else if (word == "arc") {
      Item item = placed(Item::kArc);
      need(item.radius);
      need(item.fromDeg);
      need(item.toDeg);
      need(item.segments);
      if (item.segments < 1) Fail(where() + "an arc needs at least one segment");
      tail(item);
      contour().items.push_back(item);
    } else if (word == "circle") {
      Item item = placed(Item::kCircle);
      need(item.radius);
      need(item.segments);
      if (item.segments < 3) Fail(where() + "a circle needs at least three points");
      if (!contour().items.empty()) Fail(where() + "a circle is a contour of its own");
      contour().items.push_back(item);
    } else {
      Fail(where() + "unknown keyword " + word);
    }
  }
  if (src.vertices < 0 || src.faces < 0) Fail(path + ": the vertex and face counts are missing");
  return src;
}

// The points an item contributes, given the neighbouring items' nearest points.
std::vector<Vec2> ExpandItem(const Item& item, Vec2 previous, Vec2 next) {
  std::vector<Vec2> out;
  if (item.kind == Item::kCircle) {
    for (int k = 0; k < item.segments; ++k) {
      const double a = 2 * std::numbers::pi * k / item.segments;
      out.push_back(item.at + Vec2{std::cos(a), std::sin(a)} * item.radius);
    }
  } else if (item.kind == Item::kArc) {
    for (int k = 0; k <= item.segments; ++k) {
      const double a = Radians(item.fromDeg + (item.toDeg - item.fromDeg) * k / item.segments);
      out.push_back(item.at + Vec2{std::cos(a), std::sin(a)} * item.radius);
    }
  } else if (item.segments == 0) {
    out.push_back(item.at);
  } else {
    // Rounded corner: an arc tangent to both edges at the corner.
    const Vec2 d1 = Unit(previous - item.at), d2 = Unit(next - item.at);
    const double half = std::acos(std::clamp(Dot(d1, d2), -1.0, 1.0)) / 2;
    const double tangent = item.radius / std::tan(half);
    if (tangent >= Length(previous - item.at) || tangent >= Length(next - item.at))
      Fail("line " + std::to_string(item.line) + ": rounding radius too large for its edges");
    const Vec2 t1 = item.at + d1 * tangent, t2 = item.at + d2 * tangent;
    const Vec2 centre = item.at + Unit(d1 + d2) * (item.radius / std::sin(half));
    const double a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    double a2 = std::atan2(t2.y - centre.y, t2.x - centre.x);
    while (a2 - a1 > std::numbers::pi) a2 -= 2 * std::numbers::pi;
    while (a2 - a1 < -std::numbers::pi) a2 += 2 * std::numbers::pi;
    for (int k = 0; k <= item.segments; ++k) {
      const double a = a1 + (a2 - a1) * k / item.segments;
      out.push_back(centre + Vec2{std::cos(a), std::sin(a)} * item.radius);
    }
  }
  return out;
}

Vec2 FirstPoint(const Item& item) {
  if (item.kind == Item::kArc) {
    const double a = Radians(item.fromDeg);
    return item.at + Vec2{std::cos(a), std::sin(a)} * item.radius;
  }
  return item.at;
}
Vec2 LastPoint(const Item& item) {
  if (item.kind == Item::kArc) {
    const double a = Radians(item.toDeg);
    return item.at + Vec2{std::cos(a), std::sin(a)} * item.radius;
  }
  return item.at;
}

double SignedArea(const std::vector<Vec2>& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) area += Cross(p[i], p[(i + 1) % p.size()]);
  return area / 2;
}

void ExpandContour(Contour& contour) {
  const auto& items = contour.items;
  const std::size_t n = items.size();
  if (n == 0) Fail("empty contour");
  std::vector<Vec2> points;
  for (std::size_t i = 0; i < n; ++i) {
    const Item& item = items[i];
    std::vector<Vec2> mine = ExpandItem(item, LastPoint(items[(i + n - 1) % n]), FirstPoint(items[(i + 1) % n]));
    points.insert(points.end(), mine.begin(), mine.end());
    if (item.split > 1) {
      const Item& nextItem = items[(i + 1) % n];
      const Vec2 from = mine.back();
      const Vec2 to = ExpandItem(nextItem, LastPoint(item), FirstPoint(items[(i + 2) % n])).front();
      for (int k = 1; k < item.split; ++k) points.push_back(from + (to - from) * (1.0 * k / item.split));
    }
  }
  if (points.size() < 3) Fail("a contour needs at least three points");
  // Solid on the left of travel: outlines counter-clockwise, holes clockwise.
  const double area = SignedArea(points);
  if ((area < 0) != contour.hole) std::reverse(points.begin(), points.end());
  contour.points = points;
}

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
  const double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
  return Length(p - (a + ab * t));
}

bool InsideContour(Vec2 p, const std::vector<Vec2>& poly) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      inside = !inside;
  }
  return inside;
}

// The piece's points, all contours in a row, and each contour's index range.
struct Flat {
  std::vector<Vec2> points;
  std::vector<std::pair<int, int>> ranges;  // [first, first + count)
};

Flat Flatten(const Piece& piece) {
  Flat flat;
  for (const Contour& c : piece.contours) {
    const int first = static_cast<int>(flat.points.size());
    flat.points.insert(flat.points.end(), c.points.begin(), c.points.end());
    flat.ranges.emplace_back(first, static_cast<int>(c.points.size()));
  }
  return flat;
}

// Fails unless the piece's contours are simple, apart and the holes inside.
void CheckPiece(const Piece& piece, const Flat& flat) {
  std::vector<std::pair<int, int>> edges;
  for (auto [first, count] : flat.ranges)
    for (int i = 0; i < count; ++i) edges.emplace_back(first + i, first + (i + 1) % count);
  for (std::size_t i = 0; i < flat.points.size(); ++i)
    for (std::size_t j = i + 1; j < flat.points.size(); ++j)
      if (Length(flat.points[i] - flat.points[j]) < 1e-3) Fail("piece " + piece.name + ": two points coincide");
  for (std::size_t e = 0; e < edges.size(); ++e)
    for (std::size_t f = e + 1; f < edges.size(); ++f) {
      const auto [a, b] = edges[e];
      const auto [c, d] = edges[f];
      if (a == c || a == d || b == c || b == d) continue;
      if (SegmentsCross(flat.points[a], flat.points[b], flat.points[c], flat.points[d]))
        Fail("piece " + piece.name + ": its contours cross");
    }
  for (std::size_t h = 1; h < piece.contours.size(); ++h)
    if (!InsideContour(piece.contours[h].points[0], piece.contours[0].points))
      Fail("piece " + piece.name + ": a hole lies outside the outline");
}

bool InsideSolid(Vec2 p, const Piece& piece) {
  if (!InsideContour(p, piece.contours[0].points)) return false;
  for (std::size_t h = 1; h < piece.contours.size(); ++h)
    if (InsideContour(p, piece.contours[h].points)) return false;
  return true;
}

// Joins each hole to the outline by a bridge, giving one polygon (of point
// numbers, bridge ends appearing twice) that ear clipping can cut.
std::vector<int> BridgeHoles(const Piece& piece, const Flat& flat) {
  auto [outerFirst, outerCount] = flat.ranges[0];
  std::vector<int> poly;
  poly.reserve(static_cast<std::size_t>(outerCount));
  for (int i = 0; i < outerCount; ++i) poly.push_back(outerFirst + i);
  std::vector<bool> used(flat.points.size(), false);

  std::vector<std::size_t> holes;
  for (std::size_t h = 1; h < flat.ranges.size(); ++h) holes.push_back(h);
  auto rightmost = [&](std::size_t h) {
    auto [first, count] = flat.ranges[h];
    int best = first;
    for (int i = first; i < first + count; ++i)
      if (flat.points[i].x > flat.points[best].x) best = i;
    return best;
  };
  std::sort(holes.begin(), holes.end(),
            [&](std::size_t a, std::size_t b) { return flat.points[rightmost(a)].x > flat.points[rightmost(b)].x; });

  std::vector<std::pair<int, int>> edges;
  for (auto [first, count] : flat.ranges)
    for (int i = 0; i < count; ++i) edges.emplace_back(first + i, first + (i + 1) % count);

  for (std::size_t h : holes) {
    const int m = rightmost(h);
    const Vec2 pm = flat.points[m];
    int bestPos = -1;
    double bestDistance = 1e300;
    for (std::size_t pos = 0; pos < poly.size(); ++pos) {
      const int v = poly[pos];
      if (used[v]) continue;
      const Vec2 pv = flat.points[v];
      bool clear = InsideSolid((pm + pv) * 0.5, piece);
      for (std::size_t e = 0; clear && e < edges.size(); ++e) {
        const auto [a, b] = edges[e];
        if (a == m || b == m || a == v || b == v) continue;
        if (SegmentsCross(pm, pv, flat.points[a], flat.points[b])) clear = false;
      }
      for (std::size_t k = 0; clear && k < flat.points.size(); ++k)
        if (static_cast<int>(k) != m && static_cast<int>(k) != v && DistanceToSegment(flat.points[k], pm, pv) < 1e-6)
          clear = false;
      const double distance = Length(pv - pm);
      if (clear && distance < bestDistance) {
        bestDistance = distance;
        bestPos = static_cast<int>(pos);
      }
    }
    if (bestPos < 0) Fail("piece " + piece.name + ": no bridge to a hole");
    auto [first, count] = flat.ranges[h];
    std::vector<int> merged(poly.begin(), poly.begin() + bestPos + 1);
    for (int k = 0; k <= count; ++k) merged.push_back(first + (m - first + k) % count);
    merged.push_back(poly[bestPos]);
    merged.insert(merged.end(), poly.begin() + bestPos + 1, poly.end());
    used[poly[bestPos]] = used[m] = true;
    poly = merged;
  }
  return poly;
}

double MinAngle(Vec2 a, Vec2 b, Vec2 c) {
  auto angle = [](Vec2 p, Vec2 q, Vec2 r) { return std::acos(std::clamp(Dot(Unit(q - p), Unit(r - p)), -1.0, 1.0)); };
  return std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const double eps = 1e-9;
  return Cross(b - a, p - a) >= -eps && Cross(c - b, p - b) >= -eps && Cross(a - c, p - c) >= -eps;
}

// Ear clipping, taking at each step the ear with the widest smallest angle so
// that the caps are made of compact triangles (they sort better by depth).
std::vector<std::array<int, 3>> Triangulate(const Piece& piece, const Flat& flat, std::vector<int> poly) {
  const auto& p = flat.points;
  std::vector<std::array<int, 3>> out;
  while (poly.size() > 3) {
    const std::size_t n = poly.size();
    int best = -1;
    double bestScore = -1;
    for (std::size_t i = 0; i < n; ++i) {
      const int a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
      if (Cross(p[b] - p[a], p[c] - p[b]) <= 1e-9) continue;  // reflex or straight
      bool ear = true;
      for (std::size_t k = 0; ear && k < n; ++k) {
        const int v = poly[k];
        if (v == a || v == b || v == c) continue;
        if (InTriangle(p[v], p[a], p[b], p[c])) ear = false;
      }
      if (!ear) continue;
      const double score = MinAngle(p[a], p[b], p[c]);
      if (score > bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) Fail("piece " + piece.name + ": cannot triangulate its cap");
    const std::size_t i = static_cast<std::size_t>(best);
    out.push_back({poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n]});
    poly.erase(poly.begin() + best);
  }
  if (Cross(p[poly[1]] - p[poly[0]], p[poly[2]] - p[poly[1]]) <= 1e-9)
    Fail("piece " + piece.name + ": the last cap triangle is flat");
  out.push_back({poly[0], poly[1], poly[2]});
  return out;
}

// The piece with every contour moved inwards (into the solid) by width:
// each point along the bisector of its two edges, far enough that both
// edges move by width.
Piece Inset(const Piece& piece, double width) {
  Piece out = piece;
  for (Contour& c : out.contours) {
    const std::size_t n = c.points.size();
    std::vector<Vec2> moved(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 prev = c.points[(i + n - 1) % n], at = c.points[i], next = c.points[(i + 1) % n];
      const Vec2 d1 = Unit(at - prev), d2 = Unit(next - at);
      const Vec2 n1{-d1.y, d1.x}, n2{-d2.y, d2.x};  // left of travel: the solid
      const Vec2 bisector = Unit(n1 + n2);
      const double stretch = std::min(1.0 / Dot(bisector, n1), 3.0);
      moved[i] = at + bisector * (width * stretch);
    }
    c.points = moved;
  }
  return out;
}

struct Vertex3 {
  float x, y, z;
};
struct Face3 {
  int a, b, c;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

int Run(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: model3d SOURCE OUTPUT.bin [OUTPUT.obj]\n";
    return 2;
  }
  Source src = ReadSource(argv[1]);

  double minX = 1e300, maxX = -1e300;
  for (Piece& piece : src.pieces)
    for (Contour& c : piece.contours) {
      ExpandContour(c);
      for (Vec2 q : c.points) {
        minX = std::min(minX, q.x + piece.xOffset);
        maxX = std::max(maxX, q.x + piece.xOffset);
      }
    }
  const double centreX = (minX + maxX) / 2;
  const double half = src.thickness / 2;

  std::vector<Vertex3> vertices;
  std::vector<Face3> faces;
  for (const Piece& piece : src.pieces) {
    const Flat flat = Flatten(piece);
    CheckPiece(piece, flat);
    // Rings of the outline from the front (y = -half, facing the viewer) to
    // the back; a bevelled piece has its front cap inset, joined to the full
    // outline a little further back by the chamfer.
    std::vector<std::pair<double, const Flat*>> rings;
    const bool bevelled = piece.bevelWidth > 0;
    const Piece inset = bevelled ? Inset(piece, piece.bevelWidth) : piece;
    const Flat insetFlat = Flatten(inset);
    if (bevelled) {
      CheckPiece(inset, insetFlat);
      rings.push_back({-half, &insetFlat});
      rings.push_back({-half + piece.bevelDepth, &flat});
    } else {
      rings.push_back({-half, &flat});
    }
    rings.push_back({half, &flat});
    const Piece& frontPiece = bevelled ? inset : piece;
    const auto frontCap = Triangulate(frontPiece, insetFlat, BridgeHoles(frontPiece, insetFlat));
    const auto backCap = Triangulate(piece, flat, BridgeHoles(piece, flat));

    const int base = static_cast<int>(vertices.size());
    const int count = static_cast<int>(flat.points.size());
    for (const auto& [y, ring] : rings)
      for (Vec2 q : ring->points)
        vertices.push_back({static_cast<float>(q.x + piece.xOffset - centreX), static_cast<float>(y),
                            static_cast<float>(q.y + src.baseline)});
    const int back = base + count * static_cast<int>(rings.size() - 1);
    for (const auto& t : frontCap) faces.push_back({base + t[0], base + t[1], base + t[2]});
    for (const auto& t : backCap) faces.push_back({back + t[0], back + t[2], back + t[1]});
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
      const int near = base + count * static_cast<int>(r), far = near + count;
      for (auto [first, n] : flat.ranges)
        for (int i = 0; i < n; ++i) {
          const int a = first + i, b = first + (i + 1) % n;
          faces.push_back({near + a, far + b, near + b});
          faces.push_back({near + a, far + a, far + b});
        }
    }
  }

  // Every face of non-zero area in the stored floats, and the mesh closed:
  // each edge used once in each direction.
  std::map<std::pair<int, int>, int> directed;
  for (const Face3& f : faces) {
    const Vertex3 &p = vertices[f.a], &q = vertices[f.b], &r = vertices[f.c];
    const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) < 1e-4) Fail("a face has no area");
    for (auto [s, e] : {std::pair{f.a, f.b}, std::pair{f.b, f.c}, std::pair{f.c, f.a}})
      if (++directed[{s, e}] > 1) Fail("an edge is used twice in one direction");
  }
  for (const auto& [edge, uses] : directed)
    if (!directed.contains({edge.second, edge.first})) Fail("the mesh is not closed");

  if (static_cast<int>(vertices.size()) != src.vertices || static_cast<int>(faces.size()) != src.faces)
    Fail("the model has " + std::to_string(vertices.size()) + " vertices and " + std::to_string(faces.size()) +
         " faces; the source asks for " + std::to_string(src.vertices) + " and " + std::to_string(src.faces));

  std::vector<std::uint8_t> bytes;
  for (const Vertex3& v : vertices)
    for (float c : {v.x, v.y, v.z}) {
      std::uint32_t bits;
      std::memcpy(&bits, &c, 4);
      PutU32(bytes, bits);
    }
  for (const Face3& f : faces)
    for (int c : {f.a, f.b, f.c}) {
      const auto u = static_cast<std::uint16_t>(c);
      bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail(std::string("cannot write ") + argv[2]);

  if (argc == 4) {
    std::ofstream obj(argv[3]);
    for (const Vertex3& v : vertices) obj << "v " << v.x << ' ' << v.y << ' ' << v.z << '\n';
    for (const Face3& f : faces) obj << "f " << f.a + 1 << ' ' << f.b + 1 << ' ' << f.c + 1 << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "model3d: " << e.what() << '\n';
    return 1;
  }
}
