// What one frame drew, as the list of drawing calls the dashboards made: drawing routines given a
// canvas that carries a record append their call here instead of painting.
// Comparing two frames' records gives the part of the buffer that changed; only that part is
// restored from the background and drawn again, so a frame where nothing moved costs no pixels.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <vector>

class QFont;

namespace render {

// One drawing routine's call with every argument that decides its pixels.
struct DrawCall {
    enum class Kind : std::uint8_t {
        kNumber,
        kLabel,
        kArc,
        kPicture,
        kKnob,
        kDot,
        kGradientDot,
        kFill,
        kSurface
    };
    Kind kind = Kind::kFill;
    int x = 0;           // anchor, centre, or left
    int y = 0;           // anchor, centre, or top
    int w = 0;           // text anchor, radius, diameter, or right
    int h = 0;           // bottom
    float value = 0.0f;  // the number, or the arc's pen width
    float start = 0.0f;
    float sweep = 0.0f;
    std::uint32_t colour = 0;
    bool halo = false;
    const QFont* font = nullptr;
    const QImage* image = nullptr;
    qint64 imageKey = 0;  // the picture's content: a picture changed in place draws anew
    QString text{};       // the label, or the number's unit

    bool operator==(const DrawCall&) const = default;
};

class FrameRecord {
  public:
    void Clear() { calls_.clear(); }  // keeps the capacity: no allocation frame to frame
    void Add(DrawCall call) { calls_.push_back(std::move(call)); }
    const std::vector<DrawCall>& calls() const { return calls_; }
    void Swap(FrameRecord& other) noexcept { calls_.swap(other.calls_); }

  private:
    std::vector<DrawCall> calls_;
};

// Working lists of ChangedRegion, kept by the caller so that a frame allocates nothing for them.
struct ChangeScratch {
    std::vector<char> matched;           // per call of the earlier frame
    std::vector<std::size_t> unmatched;  // calls of the later frame with no equal earlier
};

// Where the pixels of `now` may differ from those of `before` on `target`: the places of every call
// made in one frame and not the other; for an arc that only moved its end, the stretch between
// the two ends.
QRegion ChangedRegion(const FrameRecord& before, const FrameRecord& now, const QImage& target,
                      ChangeScratch& scratch);

// Draws every call of `record` into `target`, limited to `region`.
void Replay(const FrameRecord& record, QImage* target, const QRegion& region);

}  // namespace render
