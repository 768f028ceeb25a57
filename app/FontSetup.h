// The embedded typeface and the four text fonts made from it.
//
// Sizes are in tenths of a point; a point font of size s is s x DPI / 720 pixels high, rounded.
// At start the fonts are 110, 70, 140 and 93; after every resize they follow the client height
// from a base of 138 at the 716-pixel design height, shrunk by the DPI scale, so that their pixel
// height tracks the client height alone.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

namespace fonts {

using MessageSink = std::function<void(const QString&)>;

// The face every text asks for (the embedded font's own names).
inline const char* const kFamily = "Source Han Sans SC";
inline const char* const kStyle = "Heavy";
inline const char* const kResourcePath = ":/font/130.otf";

struct Sizes {
    int main = 0;
    int small = 0;
    int large = 0;
    int medium = 0;
    bool operator==(const Sizes&) const = default;
};

inline constexpr Sizes kStartSizes{110, 70, 140, 93};

// Step 6 and 8 of a resize: base = trunc(138 x height / (716 x dpiScale)), then the three ratios.
Sizes SizesForClient(float clientHeight, double dpiScale);

// round(tenths x dpi / 720), at least one pixel.
int PixelSize(int tenthsOfPoint, double dpi);

QFont MakeFont(int tenthsOfPoint, double dpi);

struct FontSet {
    QFont main;
    QFont small;
    QFont large;
    QFont medium;
};

void CreateFonts(FontSet& fonts, const Sizes& sizes, double dpi);

// Registers the embedded font from the executable's resources ("字体加载失败！" when it is missing
// or refused; twice when missing, once for the lookup and once for the registration).
// Returns the application font id, or -1.
int RegisterEmbeddedFont(const MessageSink& message, const QString& path = kResourcePath);

// The face really obtained for the font, "<family> <style>".
QString ObtainedFace(const QFont& font);

// Shows "字体被替换为：%s" when the face obtained is not the embedded one; true when it is.
bool CheckFace(const QFont& font, const MessageSink& message);

}  // namespace fonts
