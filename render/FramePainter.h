// One painter open on a buffer for the length of a frame. While it lives, the drawing routines that
// are given that buffer draw through it (each inside its own save/restore, so no setting survives a
// routine) instead of opening and closing a painter of their own on every call.
#pragma once

class QImage;
class QPainter;

class FramePainter {
  public:
    explicit FramePainter(QImage* target);
    ~FramePainter();
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    QPainter* painter() const { return painter_; }

    // The frame painter open on this buffer on the calling thread, or null.
    static QPainter* ActiveFor(const QImage* target);

  private:
    QPainter* painter_ = nullptr;
    const QImage* target_ = nullptr;
    QPainter* previous_ = nullptr;
    const QImage* previousTarget_ = nullptr;
};
