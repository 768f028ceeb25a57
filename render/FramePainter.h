// One painter open on a canvas's buffer for the length of a frame, so the routines drawing the
// frame share it instead of opening and closing a painter on every call. A canvas that already
// has a painter, or that records, is passed through as it is.
#pragma once

#include <QPainter>
#include <optional>

#include "render/Canvas.h"

namespace render {

class FramePainter {
  public:
    explicit FramePainter(const Canvas& canvas);
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    // The canvas to draw the frame on.
    const Canvas& canvas() const { return canvas_; }
    QPainter* painter() const { return canvas_.painter(); }

  private:
    std::optional<QPainter> own_;
    Canvas canvas_;
};

}  // namespace render
