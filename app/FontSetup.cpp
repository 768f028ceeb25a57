/*
 * Builds the dashboard's four text fonts from the embedded typeface and reports when the system
 * gives a different face. SizesForClient turns a client height into sizes in tenths of a point,
 * PixelSize and MakeFont turn one size into a pixel-sized font, and CreateFonts fills all four
 * slots of a FontSet. RegisterEmbeddedFont makes the typeface known to the font database so that
 * the requested face can be found. CheckFace and ObtainedFace then compare what was asked for with
 * what was obtained and pass any message to the optional sink.
 */
#include "app/FontSetup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>
#include <cmath>

#include "app/AssetLoader.h"
#include "geometry/DesignSpace.h"

namespace fonts {

namespace {

constexpr float kBaseAtDesignHeight = 138.0f;
constexpr double kDesignHeight = design::kHeightD;
constexpr double kSmallRatio = 0.636;
constexpr double kLargeRatio = 1.273;
constexpr double kMediumRatio = 0.85;
constexpr double kTenthsPerInch = 720.0;

void Say(const MessageSink& message, const QString& text) {
    if (message) {
        message(text);
    }
}

}  // namespace

Sizes SizesForClient(float clientHeight, double dpiScale) {
    const float product = kBaseAtDesignHeight * clientHeight;
    // The float product is widened before the division. For example, a 716-pixel client at scale
    // 1.25 gives 138 × 716 / (716 × 1.25) = 110.4, truncated to 110. The ratios then give 69, 140
    // and 93.
    const int base = static_cast<int>(static_cast<double>(product) / (kDesignHeight * dpiScale));
    return Sizes{base, static_cast<int>(base * kSmallRatio), static_cast<int>(base * kLargeRatio),
                 static_cast<int>(base * kMediumRatio)};
}

int PixelSize(int tenthsOfPoint, double dpi) {
    // For example, 110 tenths at 120 DPI gives 110 × 120 / 720 = 18.33, rounded to 18 pixels. The
    // floor of one keeps a zero or negative size out of setPixelSize.
    return std::max(1, static_cast<int>(std::lround(tenthsOfPoint * dpi / kTenthsPerInch)));
}

QFont MakeFont(int tenthsOfPoint, double dpi) {
    QFont font(QString::fromUtf8(kFamily));
    font.setStyleName(QString::fromUtf8(kStyle));  // the Heavy face itself, not a synthesised bold
    font.setPixelSize(PixelSize(tenthsOfPoint, dpi));
    return font;
}

void CreateFonts(FontSet& fonts, const Sizes& sizes, double dpi) {
    fonts.main = MakeFont(sizes.main, dpi);
    fonts.small = MakeFont(sizes.small, dpi);
    fonts.large = MakeFont(sizes.large, dpi);
    fonts.medium = MakeFont(sizes.medium, dpi);
}

int RegisterEmbeddedFont(const MessageSink& message, const QString& path) {
    assets::EnsureResources();
    const QString failed = QStringLiteral("字体加载失败！");
    const QResource resource(path);
    QByteArray bytes;
    // When the resource is missing, the failure text is shown here. The bytes stay empty, so the
    // id below is -1 and the text is shown a second time.
    if (!resource.isValid() || resource.size() == 0 || resource.data() == nullptr) {
        Say(message, failed);
    } else if (resource.compressionAlgorithm() != QResource::NoCompression) {
        bytes = resource.uncompressedData();
    } else {
        // fromRawData wraps the resource's own memory without copying it; the resource data stays
        // mapped for the program's life.
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                        static_cast<qsizetype>(resource.size()));
    }
    // Empty bytes skip registration and keep -1 as the failure id.
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) {
        Say(message, failed);
    }
    return id;
}

QString ObtainedFace(const QFont& font) {
    const QFontInfo info(font);
    return info.family() + QLatin1Char(' ') + info.styleName();
}

bool CheckFace(const QFont& font, const MessageSink& message) {
    const QFontInfo info(font);
    if (info.family() == QString::fromUtf8(kFamily) &&
        info.styleName() == QString::fromUtf8(kStyle)) {
        return true;
    }
    Say(message, QStringLiteral("字体被替换为：%1").arg(ObtainedFace(font)));
    return false;
}

}  // namespace fonts
