// Draws the viewer's pictures (board pieces, navigation and close icons) and
// writes them, with the resource file that lists them, into one directory.
//   make_images OUTPUT_DIR [FONT_FILE]
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>

namespace {

// One picture to draw: the output name, the character as UTF-8, and whether it is drawn in red
// instead of black.
struct PieceImage {
  const char* file;
  const char* kanji;
  bool promoted;
};

// One entry per piece type, PPAWN to ROOK.
const PieceImage pieceImages[] = {
    {"to.png", "と", true},     {"nkyo.png", "杏", true},  {"nkei.png", "圭", true},
    {"ngin.png", "全", true},   {"uma.png", "馬", true},   {"ryu.png", "竜", true},
    {"gyoku.png", "玉", false}, {"kin.png", "金", false},  {"fu.png", "歩", false},
    {"kyo.png", "香", false},   {"kei.png", "桂", false},  {"gin.png", "銀", false},
    {"kaku.png", "角", false},  {"hi.png", "飛", false},
};

// The coordinates in the drawing functions are written for these sizes, so a new size needs new
// coordinates too.
constexpr int PIECE_SIZE = 20;
constexpr int ICON_SIZE = 16;

QImage newImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; without the fill the area around the shape would be
  // noise.
  image.fill(Qt::transparent);
  return image;
}

QImage drawPiece(const PieceImage& piece, const QString& family, bool turned) {
  QImage image = newImage(PIECE_SIZE);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (turned) {
    // Turns the picture about its centre: the rotation sends (x, y) to (-x, -y) and the shift
    // brings it back into view, so the tip at (10, 0.5) lands on (10, 19.5).
    painter.translate(PIECE_SIZE, PIECE_SIZE);
    painter.rotate(180);
  }
  // A pentagon pointing to the opponent, wider at its base.
  QPainterPath outline;
  outline.moveTo(10, 0.5);
  outline.lineTo(16.5, 3.5);
  outline.lineTo(18.5, 19.5);
  outline.lineTo(1.5, 19.5);
  outline.lineTo(3.5, 3.5);
  outline.closeSubpath();
  painter.setPen(QPen(QColor(90, 60, 20), 1));
  painter.setBrush(QColor(238, 205, 130));
  painter.drawPath(outline);

  QFont font(family);
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::PreferAntialias);
  painter.setFont(font);
  painter.setPen(piece.promoted ? QColor(200, 0, 0) : QColor(0, 0, 0));
  // The text box leaves out the top 3 pixels, which puts its centre at y = 11.5, towards the broad
  // end of the pentagon.
  painter.drawText(QRectF(0, 3, PIECE_SIZE, PIECE_SIZE - 3), Qt::AlignCenter,
                   QString::fromUtf8(piece.kanji));
  painter.end();
  return image;
}

// A triangle pointing left or right, with an optional bar at its tip.
QImage drawArrow(bool right, bool bar) {
  QImage image = newImage(ICON_SIZE);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!right) {
    // Mirrors the picture, x becoming 16 - x, so one set of coordinates serves both directions and
    // the bar stays at the tip.
    painter.translate(ICON_SIZE, 0);
    painter.scale(-1, 1);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 80, 160));
  // With a bar the triangle spans 3 to 12 and the bar 12 to 14.5; without one the triangle spans
  // 4.5 to 13.5.
  const double left = bar ? 3 : 4.5;
  QPolygonF triangle;
  triangle << QPointF(left, 2) << QPointF(left + 9, 8) << QPointF(left, 14);
  painter.drawPolygon(triangle);
  if (bar) painter.drawRect(QRectF(left + 9, 2, 2.5, 12));
  painter.end();
  return image;
}

QImage drawClose() {
  QImage image = newImage(ICON_SIZE);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(90, 90, 90), 2.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(4, 4), QPointF(12, 12));
  painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  painter.end();
  return image;
}

bool save(const QImage& image, const QDir& dir, const QString& name, QStringList& files) {
  // Listed before the write is known to succeed; main() writes no resource file if a single save
  // failed.
  files << name;
  if (!image.save(dir.filePath(name), "PNG")) {
    std::fprintf(stderr, "make_images: cannot write %s\n", qPrintable(dir.filePath(name)));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_images OUTPUT_DIR [FONT_FILE]\n");
    return 2;
  }
  // The platform plugin is chosen while the application object is built, so this must come first;
  // offscreen lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString family = QStringLiteral("IPAGothic");
  if (argc >= 3) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    // A font that can't be loaded is reported but not fatal: the default family stays in use.
    if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
      family = QFontDatabase::applicationFontFamilies(id).front();
    else
      std::fprintf(stderr, "make_images: cannot load font %s, using %s\n", argv[2], qPrintable(family));
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "make_images: cannot create %s\n", argv[1]);
    return 1;
  }
  QStringList files;
  bool ok = true;
  for (const PieceImage& piece : pieceImages) {
    // `&=` still calls save() after a failure, so the remaining pictures are attempted and each
    // failure is reported.
    ok &= save(drawPiece(piece, family, false), dir, QString::fromLatin1(piece.file), files);
    // The turned picture gets the same name with an r in front: to.png and rto.png.
    ok &= save(drawPiece(piece, family, true), dir, QStringLiteral("r") + QString::fromLatin1(piece.file), files);
  }
  ok &= save(drawArrow(false, true), dir, QStringLiteral("beginning.png"), files);
  ok &= save(drawArrow(false, false), dir, QStringLiteral("backward.png"), files);
  ok &= save(drawArrow(true, false), dir, QStringLiteral("forward.png"), files);
  ok &= save(drawArrow(true, true), dir, QStringLiteral("end.png"), files);
  ok &= save(drawClose(), dir, QStringLiteral("close.png"), files);
  // Stops before the resource file, which would otherwise name a picture that could not be
  // written.
  if (!ok) return 1;

  QFile qrc(dir.filePath(QStringLiteral("images.qrc")));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    std::fprintf(stderr, "make_images: cannot write images.qrc\n");
    return 1;
  }
  QTextStream out(&qrc);
  out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n";
  // Plain names work because the resource file lies in the same directory; with the prefix, to.png
  // is reached as :/images/to.png.
  for (const QString& f : files) out << "  <file>" << f << "</file>\n";
  out << "</qresource>\n</RCC>\n";
  return 0;
}
