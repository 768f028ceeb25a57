#include "render/FramePainter.h"

#include "render/FrameRecord.h"

#include <QImage>
#include <QPainter>

namespace {
// Painting happens on the UI thread; thread_local keeps a test painting elsewhere apart.
thread_local QPainter* activePainter = nullptr;
thread_local const QImage* activeTarget = nullptr;
}  // namespace

FramePainter::FramePainter(QImage* target) : target_(target) {
    previous_ = activePainter;
    previousTarget_ = activeTarget;
    // A frame being recorded paints nothing: no painter to open.
    if (target == nullptr || target->isNull() ||
        render::FrameRecord::ActiveFor(target) != nullptr) {
        return;
    }
    painter_ = new QPainter(target);
    activePainter = painter_;
    activeTarget = target;
}

FramePainter::~FramePainter() {
    activePainter = previous_;
    activeTarget = previousTarget_;
    delete painter_;
}

QPainter* FramePainter::ActiveFor(const QImage* target) {
    return (target != nullptr && target == activeTarget) ? activePainter : nullptr;
}
