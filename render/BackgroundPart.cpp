/*
 * Maps a client area back onto the background picture by the picture-to-client scale and draws
 * that source part stretched into the area. A missing picture, an empty client or a source part
 * outside the picture gets a plain fill instead.
 */
#include "render/BackgroundPart.h"

#include <QImage>
#include <QPainter>

namespace render {

namespace {
const QColor kNoPictureFill(0xC8, 0xC8, 0xFF);
const QColor kFailedPictureFill(0xC8, 0xC8, 0xC8);
}  // namespace

void DrawBackgroundPart(QPainter& painter, const QImage* image, const Rect& client,
                        const Rect& area) {
    const QRect target(area.left, area.top, area.Width(), area.Height());
    if (image == nullptr || image->isNull()) {
        painter.fillRect(target, kNoPictureFill);
        return;
    }
    if (client.Width() <= 0 || client.Height() <= 0) {
        painter.fillRect(target, kFailedPictureFill);
        return;
    }
    // Example: a 2000-pixel-wide picture on a 1000-wide client gives sx 2, so an area at left 100,
    // width 50 reads source x 200, width 100.
    const float sx = static_cast<float>(image->width()) / client.Width();
    const float sy = static_cast<float>(image->height()) / client.Height();
    const QRect source(static_cast<int>(area.left * sx), static_cast<int>(area.top * sy),
                       static_cast<int>(area.Width() * sx), static_cast<int>(area.Height() * sy));
    if (source.isEmpty() || !image->rect().contains(source)) {
        painter.fillRect(target, kFailedPictureFill);
        return;
    }
    painter.drawImage(target, *image, source);
}

}  // namespace render
