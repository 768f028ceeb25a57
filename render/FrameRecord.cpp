/*
 * Finds the part of the buffer that may differ between two frames' records, and redraws one record
 * inside that part only. ChangedRegion first pairs each new call with an equal old call that is
 * still free. New calls left over are tried as moved arcs through SweepChangeArea, or else add
 * their whole area. Old calls left over add theirs too. Replay paints the record on one shared
 * painter, clipped to the region.
 */
#include "render/FrameRecord.h"

#include <QPainter>

#include "render/FramePainter.h"
#include "render/Primitives.h"

namespace render {

QRegion ChangedRegion(const FrameRecord& before, const FrameRecord& now, const QImage& target,
                      ChangeScratch& scratch) {
    const std::vector<DrawCall>& old = before.calls();
    const std::vector<DrawCall>& calls = now.calls();
    std::vector<char>& matched = scratch.matched;
    // Zeroing `matched` resizes it to the old record, so the scratch can serve records of any
    // length.
    matched.assign(old.size(), 0);
    scratch.unmatched.clear();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Most calls sit where they sat last frame; a hover picture coming or going shifts the
        // rest.
        std::size_t found = old.size();
        // Trying the same index first keeps an unshifted frame linear. The full scan runs only on
        // a mismatch.
        if (i < old.size() && matched[i] == 0 && old[i] == calls[i]) {
            found = i;
        } else {
            // The first free equal call wins, so duplicates pair one to one.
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
            scratch.unmatched.push_back(i);
        }
    }
    QRegion changed;
    QRegion swept;
    for (const std::size_t i : scratch.unmatched) {
        // An easing gauge: the same arc as last frame with its end moved.
        bool paired = false;
        for (std::size_t j = 0; j < old.size() && !paired; ++j) {
            if (matched[j] == 0 && SweepChangeArea(target, old[j], calls[i], swept)) {
                matched[j] = 1;
                changed += swept;
                paired = true;
            }
        }
        if (!paired) {
            changed += DrawCallArea(target, calls[i]);
        }
    }
    // Old calls with no partner vanished this frame, so their pixels must be restored as well.
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (matched[j] == 0) {
            changed += DrawCallArea(target, old[j]);
        }
    }
    return changed & target.rect();
}

void Replay(const FrameRecord& record, QImage* target, const QRegion& region) {
    const FramePainter frame(Canvas{target});
    // A null or empty buffer leaves no painter, and nothing is drawn.
    if (frame.painter() == nullptr) {
        return;
    }
    frame.painter()->setClipRegion(region);
    for (const DrawCall& call : record.calls()) {
        // Calls wholly outside the region are skipped. The clip would drop their pixels, but not
        // the cost of drawing them.
        if (region.intersects(DrawCallBounds(*target, call))) {
            DrawRecordedCall(frame.canvas(), call);
        }
    }
}

}  // namespace render
