/*
 * Opens a painter of its own only for a canvas that has none, records nothing and has a usable
 * buffer.
 */
#include "render/FramePainter.h"

#include <QImage>

namespace render {

FramePainter::FramePainter(const Canvas& canvas) : canvas_(canvas) {
    QImage* target = canvas.target();
    if (canvas.painter() != nullptr || canvas.record() != nullptr || target == nullptr ||
        target->isNull()) {
        return;
    }
    own_.emplace(target);
    canvas_ = Canvas(target, &*own_);
}

}  // namespace render
