// artgen: draws the window's pictures from an editable description (artwork.json) and writes each
// as an 8-bit RGBA PNG named after its resource identifier.
//
//   artgen <artwork.json> <font.otf> <output dir> [id ...]
//   artgen <artwork.json> <font.otf> <output dir> --icon <id> <name> <size ...>
//
// The second form writes one picture as a desktop icon theme's files under the output dir:
// "<size>x<size>/apps/<name>.png" for each size and "scalable/apps/<name>.svg", all drawn by the
// same items, so the icon a menu shows matches the window's own.
//
// Every picture is drawn in its own coordinate space ("space", default its pixel size) scaled to
// its pixel size, so the window backgrounds are described in the 1240 x 716 layout space and
// their captions land at the same numbers the dashboards use. The output depends only on the
// description, the font and the Qt build: running it twice gives the same bytes.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>

namespace {

// The family name loaded from the font file in main. DrawText builds every font from it, so it
// must be set before any picture is painted.
QString gFamily;

// Parses a colour string with QColor::fromString. A non-string value or unparseable text yields
// the fallback, transparent by default, so a missing colour paints nothing visible.
QColor Colour(const QJsonValue& v, const QColor& fallback = Qt::transparent) {
    if (!v.isString()) {
        return fallback;
    }
    const QColor c = QColor::fromString(v.toString());
    return c.isValid() ? c : fallback;
}

// Reads [x, y]. Missing elements read as 0.
QPointF Point(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return QPointF(a.at(0).toDouble(), a.at(1).toDouble());
}

// Reads [x1, y1, x2, y2] as two corners, not as position and size. For example, [10, 20, 110, 70]
// is a 100 x 50 rectangle at (10, 20).
QRectF RectOf(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return QRectF(QPointF(a.at(0).toDouble(), a.at(1).toDouble()),
                  QPointF(a.at(2).toDouble(), a.at(3).toDouble()));
}

// Round caps and joins keep line ends and corners soft, including the wide glow passes.
QPen RoundPen(const QColor& c, double width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A soft glow: the outline stroked several times, wider and fainter each time, under the edge.
void StrokeWithGlow(QPainter& p, const QPainterPath& path, const QColor& edge, double width,
                    double glow) {
    // Clears the brush so that only outlines are drawn, whatever the caller left set.
    p.setBrush(Qt::NoBrush);
    if (glow > 0.0) {
        constexpr int kSteps = 8;
        // Draws the widest, faintest pass first so that narrower, brighter passes layer on top.
        // With glow 4, width 2 and an opaque edge, pass 8 is 10 wide at alpha 0.0125 and pass 1 is
        // 3 wide at alpha 0.10.
        for (int i = kSteps; i >= 1; --i) {
            QColor c = edge;
            c.setAlphaF(edge.alphaF() * 0.10 * (1.0 - static_cast<double>(i - 1) / kSteps));
            p.setPen(RoundPen(c, width + 2.0 * glow * i / kSteps));
            p.drawPath(path);
        }
    }
    // A width of 0 leaves only the glow.
    if (width > 0.0) {
        p.setPen(RoundPen(edge, width));
        p.drawPath(path);
    }
}

// Applies up to three layers in order: a flat fill, then a top-to-bottom gradient across the
// path's bounding box, then an edge with optional glow. Each layer paints over the one before. A
// missing fillBottom fades to transparent. edgeWidth defaults to 1 and glow to 0.
void FillAndEdge(QPainter& p, const QPainterPath& path, const QJsonObject& item) {
    if (item.contains("fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(item["fill"]));
        p.drawPath(path);
    }
    if (item.contains("fillTop")) {
        const QRectF b = path.boundingRect();
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        g.setColorAt(0.0, Colour(item["fillTop"]));
        g.setColorAt(1.0, Colour(item["fillBottom"]));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(path);
    }
    if (item.contains("edge")) {
        StrokeWithGlow(p, path, Colour(item["edge"]), item["edgeWidth"].toDouble(1.0),
                       item["glow"].toDouble(0.0));
    }
}

// Uses the Heavy style of the loaded family. The pixel size is "size" rounded to an integer
// (default 12, at least 1), and "spacing" adds absolute letter spacing.
void DrawText(QPainter& p, const QJsonObject& item) {
    QFont font(gFamily);
    font.setStyleName(QStringLiteral("Heavy"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(item["size"].toDouble(12.0)))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, item["spacing"].toDouble(0.0));
    p.setFont(font);
    const QFontMetricsF m(font);
    const QString text = item["text"].toString();
    const QPointF at = Point(item["at"]);
    const double w = m.horizontalAdvance(text);
    // Anchor 0 puts the text's left edge at "at", 1 centres it there and 2 ends it there. For
    // example, text 80 wide with at.x 100 and anchor 1 starts at x 60.
    const int anchor = item["anchor"].toInt(0);
    const double x = anchor == 1 ? at.x() - w / 2.0 : anchor == 2 ? at.x() - w : at.x();
    // Centres the glyphs vertically on at.y. With ascent 10, descent 3 and at.y 50, the baseline
    // is at 53.5, so the glyphs span 43.5 to 56.5 with their middle at 50.
    const double baseline = at.y() + (m.ascent() - m.descent()) / 2.0;
    // Text defaults to light grey when no valid colour is given.
    p.setPen(Colour(item["colour"], Qt::lightGray));
    p.drawText(QPointF(x, baseline), text);
}

// Builds outline shapes inside r, mostly sized from s, the rectangle's smaller side, and centred
// on it, so they stay square in a non-square rectangle. An unknown kind yields an empty path,
// which draws nothing.
QPainterPath Symbol(const QString& kind, const QRectF& r) {
    QPainterPath path;
    const QPointF c = r.center();
    const double s = std::min(r.width(), r.height());
    if (kind == "minimize") {
        path.moveTo(c.x() - s * 0.28, c.y());
        path.lineTo(c.x() + s * 0.28, c.y());
    } else if (kind == "maximize") {
        path.addRect(QRectF(c.x() - s * 0.25, c.y() - s * 0.25, s * 0.5, s * 0.5));
    } else if (kind == "close") {
        const double d = s * 0.26;
        path.moveTo(c.x() - d, c.y() - d);
        path.lineTo(c.x() + d, c.y() + d);
        path.moveTo(c.x() + d, c.y() - d);
        path.lineTo(c.x() - d, c.y() + d);
    } else if (kind == "home") {
        const double d = s * 0.42;
        path.moveTo(c.x() - d, c.y() - d * 0.05);
        path.lineTo(c.x(), c.y() - d);
        path.lineTo(c.x() + d, c.y() - d * 0.05);
        path.moveTo(c.x() - d * 0.7, c.y() - d * 0.3);
        path.lineTo(c.x() - d * 0.7, c.y() + d);
        path.lineTo(c.x() + d * 0.7, c.y() + d);
        path.lineTo(c.x() + d * 0.7, c.y() - d * 0.3);
        path.moveTo(c.x() - d * 0.2, c.y() + d);
        path.lineTo(c.x() - d * 0.2, c.y() + d * 0.35);
        path.lineTo(c.x() + d * 0.2, c.y() + d * 0.35);
        path.lineTo(c.x() + d * 0.2, c.y() + d);
    } else if (kind == "gear") {
        constexpr int kTeeth = 8;
        const double outer = s * 0.44;
        const double inner = s * 0.32;
        // Places 32 points around the centre, a half step off the axes. Consecutive pairs
        // alternate between the outer and inner radius (points 0-1 outer, 2-3 inner, and so on),
        // giving 8 flat-topped teeth.
        for (int i = 0; i < kTeeth * 4; ++i) {
            const double a = (i + 0.5) * M_PI * 2.0 / (kTeeth * 4);
            const double radius = ((i / 2) % 2 == 0) ? outer : inner;
            const QPointF pt(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        // The centre circle is a separate subpath. Under the path's default odd-even fill it stays
        // a hole when the gear is filled.
        path.addEllipse(c, s * 0.13, s * 0.13);
    } else if (kind == "plug") {
        // A plug body with two prongs and a cable leaving to the left.
        const double h = r.height();
        // Plug and cut scale by width and height separately, so they stretch with their rectangle
        // instead of staying square.
        const double w = r.width();
        path.addRoundedRect(QRectF(r.left() + w * 0.38, r.top() + h * 0.22, w * 0.32, h * 0.56),
                            h * 0.08, h * 0.08);
        path.addRect(QRectF(r.left() + w * 0.70, r.top() + h * 0.32, w * 0.18, h * 0.08));
        path.addRect(QRectF(r.left() + w * 0.70, r.top() + h * 0.60, w * 0.18, h * 0.08));
        path.addRect(QRectF(r.left() + w * 0.06, r.top() + h * 0.46, w * 0.32, h * 0.08));
    } else if (kind == "cut") {
        const double h = r.height();
        const double w = r.width();
        path.addRect(QRectF(r.left() + w * 0.04, r.top() + h * 0.46, w * 0.34, h * 0.08));
        path.addRect(QRectF(r.left() + w * 0.62, r.top() + h * 0.46, w * 0.34, h * 0.08));
    } else if (kind == "refresh") {
        const double d = s * 0.36;
        // Qt measures angles counter-clockwise from 3 o'clock. The arc runs 280 degrees from 60
        // degrees, leaving an 80-degree gap.
        path.arcMoveTo(QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d), 60);
        path.arcTo(QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d), 60, 280);
    }
    return path;
}

// Dispatches on "type". Each kind reads only its own keys, with defaults. An unknown type is
// reported on standard error and skipped, so the rest of the picture still draws.
void DrawItem(QPainter& p, const QJsonObject& item) {
    const QString type = item["type"].toString();
    if (type == "background") {
        // Maps the device's bottom-right corner back through the inverse of the space scale, so
        // the filled rectangle covers the whole device in item coordinates.
        const QRectF r(QPointF(0, 0), p.worldTransform().inverted().map(
                                          QPointF(p.device()->width(), p.device()->height())));
        QLinearGradient g(0, 0, 0, r.height());
        g.setColorAt(0.0, Colour(item["top"]));
        g.setColorAt(1.0, Colour(item["bottom"]));
        p.fillRect(r, g);
    } else if (type == "panel") {
        QPainterPath path;
        const double radius = item["radius"].toDouble(0.0);
        path.addRoundedRect(RectOf(item["rect"]), radius, radius);
        FillAndEdge(p, path, item);
    } else if (type == "circle") {
        QPainterPath path;
        const double radius = item["radius"].toDouble();
        path.addEllipse(Point(item["centre"]), radius, radius);
        FillAndEdge(p, path, item);
    } else if (type == "arc") {
        const QPointF c = Point(item["centre"]);
        const double radius = item["radius"].toDouble();
        const QRectF square(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        QPainterPath path;  // clockwise degrees, as the dashboards draw them
        // The description's angles run clockwise and Qt's counter-clockwise, so both start and
        // sweep are negated. Start 90 then means straight down, the same direction "ticks" uses
        // for 90, since cos and sin with y pointing down also turn clockwise.
        path.arcMoveTo(square, -item["start"].toDouble());
        path.arcTo(square, -item["start"].toDouble(), -item["sweep"].toDouble());
        StrokeWithGlow(p, path, Colour(item["colour"]), item["width"].toDouble(1.0),
                       item["glow"].toDouble(0.0));
    } else if (type == "ticks") {
        const QPointF c = Point(item["centre"]);
        const double r0 = item["inner"].toDouble();
        const double r1 = item["outer"].toDouble();
        // Ticks are spread evenly with both ends included, at start + sweep * i / (count - 1). For
        // example, start 0, sweep 90 and count 4 gives 0, 30, 60 and 90 degrees.
        const int count = item["count"].toInt(2);
        const double start = item["start"].toDouble();
        const double sweep = item["sweep"].toDouble();
        p.setPen(RoundPen(Colour(item["colour"]), item["width"].toDouble(1.0)));
        for (int i = 0; i < count; ++i) {
            const double a = (start + sweep * i / (count - 1)) * M_PI / 180.0;
            p.drawLine(QPointF(c.x() + r0 * std::cos(a), c.y() + r0 * std::sin(a)),
                       QPointF(c.x() + r1 * std::cos(a), c.y() + r1 * std::sin(a)));
        }
    } else if (type == "line") {
        QPainterPath path;
        path.moveTo(Point(item["from"]));
        path.lineTo(Point(item["to"]));
        StrokeWithGlow(p, path, Colour(item["colour"]), item["width"].toDouble(1.0),
                       item["glow"].toDouble(0.0));
    } else if (type == "text") {
        DrawText(p, item);
    } else if (type == "symbol") {
        const QPainterPath path = Symbol(item["kind"].toString(), RectOf(item["rect"]));
        // A symbol can be filled, stroked or both. The fill goes first so the stroke lies on top.
        if (item.contains("fill")) {
            p.setPen(Qt::NoPen);
            p.setBrush(Colour(item["fill"]));
            p.drawPath(path);
        }
        if (item.contains("colour")) {
            StrokeWithGlow(p, path, Colour(item["colour"]), item["width"].toDouble(1.0),
                           item["glow"].toDouble(0.0));
        }
    } else {
        std::fprintf(stderr, "artgen: unknown item type '%s'\n", qPrintable(type));
    }
}

// Draws every item of a picture on a painter whose device is width x height pixels.
void Paint(QPainter& p, const QJsonObject& picture, const QJsonObject& styles, int width,
           int height) {
    const QJsonArray space = picture["space"].toArray();
    // Without "space", the coordinate space equals the pixel size. For example, space 1240 x 716
    // painted into 620 x 358 scales both axes by 0.5.
    const double spaceW = space.isEmpty() ? width : space.at(0).toDouble();
    const double spaceH = space.isEmpty() ? height : space.at(1).toDouble();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(width / spaceW, height / spaceH);
    for (const QJsonValue& v : picture["items"].toArray()) {
        QJsonObject item = v.toObject();
        // "style" names a shared set of defaults; the item's own keys win.
        if (item.contains("style")) {
            // An unknown style name gives an empty object and adds nothing.
            const QJsonObject base = styles[item["style"].toString()].toObject();
            for (auto it = base.begin(); it != base.end(); ++it) {
                if (!item.contains(it.key())) {
                    item.insert(it.key(), it.value());
                }
            }
        }
        // Saving and restoring the painter keeps each item's pen, brush and font from leaking into
        // the next item.
        p.save();
        DrawItem(p, item);
        p.restore();
    }
}

bool WritePng(const QJsonObject& picture, const QJsonObject& styles, int width, int height,
              const QString& path) {
    // Starts fully transparent. The painter lives in its own block so it is finished before the
    // image is written.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        Paint(p, picture, styles, width, height);
    }
    QImageWriter writer(path, "png");
    // -1 leaves the quality to the writer's default.
    writer.setQuality(picture["quality"].toInt(-1));
    if (!writer.write(image)) {
        std::fprintf(stderr, "artgen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

bool Render(const QJsonObject& picture, const QJsonObject& styles, const QString& outDir) {
    // Names the file after the picture's id; for example, id 5 becomes <outDir>/5.png.
    return WritePng(picture, styles, picture["width"].toInt(), picture["height"].toInt(),
                    QStringLiteral("%1/%2.png").arg(outDir).arg(picture["id"].toInt()));
}

// The picture as icon theme files: one PNG per size and a scalable SVG in the picture's own space.
bool RenderIcon(const QJsonObject& picture, const QJsonObject& styles, const QString& outDir,
                const QString& name, const QList<int>& sizes) {
    bool ok = true;
    for (const int size : sizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        QDir().mkpath(dir);
        // WritePng comes before && so every size is still written after an earlier failure, while
        // ok remembers any failure.
        ok =
            WritePng(picture, styles, size, size, QStringLiteral("%1/%2.png").arg(dir, name)) && ok;
    }
    const QString dir = outDir + QStringLiteral("/scalable/apps");
    QDir().mkpath(dir);
    // The SVG uses the picture's own width and height for both size and view box, so Paint scales
    // the description space onto it as it does for a PNG.
    const int width = picture["width"].toInt();
    const int height = picture["height"].toInt();
    QSvgGenerator svg;
    svg.setFileName(QStringLiteral("%1/%2.svg").arg(dir, name));
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(picture["name"].toString());
    {
        // The painter ends with this block, which finishes the SVG file.
        QPainter p;
        if (!p.begin(&svg)) {
            std::fprintf(stderr, "artgen: cannot write %s/%s.svg\n", qPrintable(dir),
                         qPrintable(name));
            return false;
        }
        Paint(p, picture, styles, width, height);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run without a display. It must be set before the
    // application object is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit status 2 means bad usage; 1 means any other failure.
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: artgen <artwork.json> <font.otf> <output dir> [id ...]\n"
                     "       artgen <artwork.json> <font.otf> <output dir> --icon <id> <name> "
                     "<size ...>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "artgen: cannot read %s\n", argv[1]);
        return 1;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(source.readAll(), &error);
    if (doc.isNull()) {
        // Reports the parser's message and the byte offset where parsing failed.
        std::fprintf(stderr, "artgen: %s: %s at offset %d\n", argv[1],
                     qPrintable(error.errorString()), error.offset);
        return 1;
    }
    const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    // A font file that cannot be loaded yields no families, which ends the run.
    if (families.isEmpty()) {
        std::fprintf(stderr, "artgen: cannot load the font %s\n", argv[2]);
        return 1;
    }
    gFamily = families.first();
    const QString outDir = QString::fromLocal8Bit(argv[3]);
    const QJsonObject root = doc.object();
    const QJsonObject styles = root["styles"].toObject();

    // The icon form needs at least an id and a name. With no sizes, it writes only the SVG.
    if (argc >= 7 && QByteArray(argv[4]) == "--icon") {
        const int id = QString::fromLocal8Bit(argv[5]).toInt();
        const QString name = QString::fromLocal8Bit(argv[6]);
        QList<int> sizes;
        for (int i = 7; i < argc; ++i) {
            sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
        }
        // The first picture with a matching id is used.
        for (const QJsonValue& v : root["pictures"].toArray()) {
            if (v.toObject()["id"].toInt() == id) {
                return RenderIcon(v.toObject(), styles, outDir, name, sizes) ? 0 : 1;
            }
        }
        std::fprintf(stderr, "artgen: no picture %d\n", id);
        return 1;
    }

    // Ids after the output directory limit which pictures are drawn; with none, every picture is
    // drawn.
    QList<int> only;
    for (int i = 4; i < argc; ++i) {
        only.append(QString::fromLocal8Bit(argv[i]).toInt());
    }
    int failures = 0;
    for (const QJsonValue& v : root["pictures"].toArray()) {
        const QJsonObject picture = v.toObject();
        if (!only.isEmpty() && !only.contains(picture["id"].toInt())) {
            continue;
        }
        // A failed picture does not stop the rest. Any failure turns the exit status to 1.
        if (!Render(picture, styles, outDir)) {
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
