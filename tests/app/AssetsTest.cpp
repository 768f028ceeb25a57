// The embedded pictures and typeface, the font sizes and the frameless window's strips.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QStringList>

#include "app/AssetLoader.h"
#include "app/FontSetup.h"
#include "app/WindowChrome.h"

namespace {

// Stands in for the load hooks: the first hook collects each message, and the second counts its
// calls, which the tests expect once per failed picture.
struct Recorder {
    QStringList messages;
    int windowEnds = 0;
    assets::LoadHooks Hooks() {
        return {[this](const QString& m) { messages << m; }, [this] { ++windowEnds; }};
    }
};

}  // namespace

TEST(Pictures, EveryPictureIsEmbeddedAtItsSizeAsRgba) {
    struct Expected {
        int id, width, height;
    };
    // Each entry is a picture id with the width and height its embedded PNG must declare.
    const Expected table[] = {
        {157, 2535, 1442}, {156, 5277, 3001}, {167, 5282, 3005}, {135, 374, 270},
        {134, 1666, 1664}, {138, 66, 50},     {137, 66, 50},     {139, 66, 50},
        {162, 2254, 241},  {163, 2658, 911},  {164, 1417, 968},  {154, 390, 261},
        {155, 371, 198},   {175, 640, 181},   {176, 640, 181},   {173, 366, 151},
        {174, 366, 151},
    };
    for (const Expected& e : table) {
        const assets::ResourceBytes r = assets::EmbeddedPng(e.id);
        ASSERT_EQ(r.state, assets::ResourceState::kFound) << e.id;
        // IHDR: width, height, bit depth 8, colour type 6 (RGBA).
        const auto* b = reinterpret_cast<const unsigned char*>(r.bytes.constData());
        // The PNG signature and the IHDR chunk header take 16 bytes, so width and height sit
        // big-endian at 16..23, with bit depth and colour type at 24 and 25.
        ASSERT_GT(r.bytes.size(), 26);
        const int w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
        const int h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
        EXPECT_EQ(w, e.width) << e.id;
        EXPECT_EQ(h, e.height) << e.id;
        EXPECT_EQ(b[24], 8) << e.id;
        EXPECT_EQ(b[25], 6) << e.id;
    }
}

TEST(Pictures, AllLoadWithoutMessagesAndEachModelHasItsOwnCopy) {
    Recorder rec;
    assets::PictureSet direct;
    assets::PictureSet bridged;
    assets::LoadAllImages(direct, bridged, rec.Hooks());
    EXPECT_TRUE(rec.messages.isEmpty()) << rec.messages.join(", ").toStdString();
    EXPECT_EQ(rec.windowEnds, 0);
    EXPECT_EQ(direct.background.size(), QSize(2535, 1442));
    EXPECT_EQ(bridged.background.size(), QSize(5277, 3001));
    EXPECT_EQ(bridged.stripHover.size(), QSize(2658, 911));
    EXPECT_EQ(direct.stripHover.size(), QSize(2254, 241));
    ASSERT_FALSE(direct.closeHover.isNull());
    // Distinct pixel buffers show the two sets do not share one image.
    EXPECT_NE(direct.closeHover.constBits(), bridged.closeHover.constBits());
    EXPECT_FALSE(bridged.toggleOn.isNull());
    // Only the bridged set gets the toggle pictures.
    EXPECT_TRUE(direct.toggleOn.isNull());
}

TEST(Pictures, AMissingPictureGivesOneMessageAndTheRestStillLoad) {
    Recorder rec;
    assets::PictureSet direct;
    assets::PictureSet bridged;
    // The default ResourceBytes stands for the missing toggle picture, and it must give the same
    // message as kMissing.
    auto lookup = [](int id) {
        return id == assets::kToggleOff ? assets::ResourceBytes{} : assets::EmbeddedPng(id);
    };
    assets::LoadAllImages(direct, bridged, rec.Hooks(), lookup);
    EXPECT_EQ(rec.messages, QStringList{QStringLiteral("找不到PNG资源!")});
    EXPECT_EQ(rec.windowEnds, 1);
    EXPECT_TRUE(bridged.toggleOff.isNull());
    EXPECT_FALSE(bridged.toggleOn.isNull());
    EXPECT_FALSE(bridged.panelFrame.isNull());  // loaded after the failure
}

// Each failed state must give exactly one message and one window-end call and return a null image.
// Found bytes that are not a PNG fail at the image-stream step.
TEST(Pictures, EachFailedStepHasItsMessage) {
    using S = assets::ResourceState;
    const std::pair<assets::ResourceBytes, const char*> cases[] = {
        {{S::kMissing, {}}, "找不到PNG资源!"},
        {{S::kEmpty, {}}, "资源大小为0!"},
        {{S::kNotLoadable, {}}, "加载资源失败!"},
        {{S::kNotLockable, {}}, "锁定资源失败!"},
        {{S::kFound, QByteArray("not a png")}, "创建图像流失败!"},
    };
    for (const auto& [resource, text] : cases) {
        Recorder rec;
        const QImage image = assets::LoadImage(1, rec.Hooks(), [&](int) { return resource; });
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(rec.messages, QStringList{QString::fromUtf8(text)});
        EXPECT_EQ(rec.windowEnds, 1);
    }
    // An id with no embedded picture reports kMissing, not an empty resource.
    EXPECT_EQ(assets::EmbeddedPng(99999).state, S::kMissing);
}

TEST(Fonts, SizesFollowTheClientHeightAndTheDpi) {
    // At scale 1.25 each size is about the scale-1.0 size divided by 1.25, for example 138 / 1.25
    // = 110.4, giving 110.
    EXPECT_EQ(fonts::SizesForClient(716.0f, 1.0), (fonts::Sizes{138, 87, 175, 117}));
    EXPECT_EQ(fonts::SizesForClient(716.0f, 1.25), (fonts::Sizes{110, 69, 140, 93}));
    // Pixel heights: round(s x DPI / 720).
    EXPECT_EQ(fonts::PixelSize(138, 96.0), 18);
    EXPECT_EQ(fonts::PixelSize(117, 96.0), 16);
    EXPECT_EQ(fonts::PixelSize(110, 120.0), 18);
    EXPECT_EQ(fonts::PixelSize(93, 120.0), 16);
    // So the text's pixel height tracks the client height, whatever the DPI.
    EXPECT_EQ(fonts::PixelSize(fonts::SizesForClient(716.0f, 1.25).main, 120.0),
              fonts::PixelSize(fonts::SizesForClient(716.0f, 1.0).main, 96.0));
    // The size scales with the client height: 138 x 2160 / 716 = 416.3 gives 416.
    EXPECT_EQ(fonts::SizesForClient(2160.0f, 1.0).main, 416);
}

TEST(Fonts, TheEmbeddedHeavyFaceIsObtained) {
    QStringList messages;
    const auto sink = [&](const QString& m) { messages << m; };
    ASSERT_GE(fonts::RegisterEmbeddedFont(sink), 0);
    fonts::FontSet set;
    fonts::CreateFonts(set, fonts::kStartSizes, 96.0);
    EXPECT_TRUE(fonts::CheckFace(set.main, sink));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    EXPECT_EQ(QFontInfo(set.main).styleName(), QStringLiteral("Heavy"));
    EXPECT_EQ(set.large.pixelSize(), 19);  // 140 tenths at 96 DPI: 18.67

    // A face that is not there is reported with the name of the one obtained.
    QFont other(QStringLiteral("No Such Face Anywhere"));
    // The report must name the face actually obtained, never the requested name.
    EXPECT_FALSE(fonts::CheckFace(other, sink));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("字体被替换为：")));
    EXPECT_FALSE(messages[0].contains(QStringLiteral("No Such Face")));
}

TEST(Fonts, AMissingFontResourceIsReportedTwice) {
    QStringList messages;
    // A font path with no resource behind it returns -1 and reports the same failure message
    // twice.
    EXPECT_EQ(fonts::RegisterEmbeddedFont([&](const QString& m) { messages << m; },
                                          QStringLiteral(":/font/none.otf")),
              -1);
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("字体加载失败！"), QStringLiteral("字体加载失败！")}));
}

TEST(Chrome, StripBoundaries) {
    using chrome::Strip;
    // 1240 x 716: sizing strip y < 7 (716 x 0.01 = 7.16), drag strip 7 <= y < 35, x < 992.
    struct Case {
        int x, y;
        Strip strip;
    };
    // Beyond the two top strips, the pairs pin a right-hand drag area with corners at (1178, 71)
    // and (1239, 500), and a bottom one from (62, 644) to (929, 715). Each neighbour one pixel
    // outside gives kNone.
    const Case cases[] = {
        {0, 0, Strip::kTopSizing}, {991, 6, Strip::kTopSizing}, {992, 6, Strip::kNone},
        {500, 7, Strip::kDrag},    {991, 34, Strip::kDrag},     {500, 35, Strip::kNone},
        {992, 20, Strip::kNone},   {1178, 71, Strip::kDrag},    {1177, 71, Strip::kNone},
        {1178, 70, Strip::kNone},  {1239, 500, Strip::kDrag},   {1239, 501, Strip::kNone},
        {62, 644, Strip::kDrag},   {61, 644, Strip::kNone},     {929, 715, Strip::kDrag},
        {930, 700, Strip::kNone},  {62, 643, Strip::kNone},     {600, 400, Strip::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chrome::HitTest(c.x, c.y, 1240, 716), c.strip) << c.x << "," << c.y;
    }
    EXPECT_EQ(chrome::CursorFor(Strip::kTopSizing), Qt::SizeVerCursor);
    EXPECT_EQ(chrome::CursorFor(Strip::kDrag), Qt::ArrowCursor);
    // An empty window has no strips at all.
    EXPECT_EQ(chrome::HitTest(0, 0, 0, 0), Strip::kNone);
}

TEST(Chrome, MinimisedIconIsCentredRoundingUp) {
    // A 161-wide area leaves 129 spare columns, and the icon's x of 65 takes the larger half. An
    // area lower than the icon gives a negative y.
    EXPECT_EQ(chrome::MinimisedIconPosition(160, 28, 32, 32), QPoint(64, -1));
    EXPECT_EQ(chrome::MinimisedIconPosition(161, 100, 32, 32), QPoint(65, 34));
}
