// Where a drawing routine draws: the buffer, the frame's painter open on it, and the frame's
// record. Handed down explicitly from whoever composes the frame, so no routine looks for a
// painter or a record anywhere else.
//   - with a record, the routines append their call to it and paint nothing;
//   - with a painter, they draw through it, each inside its own save/restore;
//   - with neither, each routine opens and closes a painter of its own on the buffer.
#pragma once

class QImage;
class QPainter;

namespace render {

class FrameRecord;

class Canvas {
  public:
    // A buffer alone: every routine opens its own painter (tests, one-off pictures). Implicit, so
    // a routine can be handed the bare buffer.
    Canvas(QImage* target) : target_(target) {}
    Canvas(QImage* target, QPainter* painter) : target_(target), painter_(painter) {}
    Canvas(QImage* target, FrameRecord* record) : target_(target), record_(record) {}

    QImage* target() const { return target_; }
    QPainter* painter() const { return painter_; }
    FrameRecord* record() const { return record_; }

  private:
    QImage* target_ = nullptr;
    QPainter* painter_ = nullptr;
    FrameRecord* record_ = nullptr;
};

}  // namespace render
