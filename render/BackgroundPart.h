// A part of a unit's background picture, scaled as the whole picture is scaled to the client.
#pragma once

#include "geometry/Rect.h"

class QImage;
class QPainter;

namespace render {

// `area` of the client (`client` gives its size) from the picture stretched over the client; a
// missing picture or one that cannot be scaled fills the area with a plain colour instead.
void DrawBackgroundPart(QPainter& painter, const QImage* image, const Rect& client,
                        const Rect& area);

}  // namespace render
