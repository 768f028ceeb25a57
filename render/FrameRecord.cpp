#include "render/FrameRecord.h"

#include <QPainter>

#include "render/FramePainter.h"
#include "render/Primitives.h"

namespace render {

namespace {
// Drawing happens on the UI thread; thread_local keeps a test drawing elsewhere apart.
thread_local FrameRecord* activeRecord = nullptr;
thread_local const QImage* activeTarget = nullptr;
}  // namespace

FrameRecord::Recording::Recording(FrameRecord& record, const QImage* target)
    : previous_(activeRecord), previousTarget_(activeTarget) {
    activeRecord = &record;
    activeTarget = target;
}

FrameRecord::Recording::~Recording() {
    activeRecord = previous_;
    activeTarget = previousTarget_;
}

FrameRecord* FrameRecord::ActiveFor(const QImage* target) {
    return (target != nullptr && target == activeTarget) ? activeRecord : nullptr;
}

QRegion ChangedRegion(const FrameRecord& before, const FrameRecord& now, const QImage& target,
                      std::vector<char>& matched) {
    const std::vector<DrawCall>& old = before.calls();
    const std::vector<DrawCall>& calls = now.calls();
    matched.assign(old.size(), 0);
    QRegion changed;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Most calls sit where they sat last frame; a hover picture coming or going shifts the
        // rest.
        std::size_t found = old.size();
        if (i < old.size() && matched[i] == 0 && old[i] == calls[i]) {
            found = i;
        } else {
            for (std::size_t j = 0; j < old.size(); ++j) {
                if (matched[j] == 0 && old[j] == calls[i]) {
                    found = j;
                    break;
                }
            }
        }
        if (found < old.size()) {
            matched[found] = 1;
        } else {
            changed += DrawCallBounds(target, calls[i]);
        }
    }
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (matched[j] == 0) {
            changed += DrawCallBounds(target, old[j]);
        }
    }
    return changed & target.rect();
}

void Replay(const FrameRecord& record, QImage* target, const QRegion& region) {
    FramePainter frame(target);
    if (frame.painter() == nullptr) {
        return;
    }
    frame.painter()->setClipRegion(region);
    for (const DrawCall& call : record.calls()) {
        if (region.intersects(DrawCallBounds(*target, call))) {
            DrawRecordedCall(target, call);
        }
    }
}

}  // namespace render
