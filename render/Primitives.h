// The drawing routines every picture on the main window is made of. Each takes the canvas it draws
// on first (the window's composition buffer, with the frame's painter or record; see Canvas.h); a
// null buffer, font or image draws nothing.
//
// Colours: texts, fills, dots and knobs are 0xRRGGBB and drawn opaque; arcs are 0xAARRGGBB.
// Angles are degrees, 0 along +x, growing clockwise on the screen.
// Text anchors: 0 left edge at x, 1 centred on x, 2 right edge at x; text is centred on y.
#pragma once

#include <QString>
#include <cstdint>

#include "geometry/Rect.h"
#include "render/Canvas.h"

class QFont;
class QImage;
class QRect;
class QRegion;

namespace render {

struct DrawCall;

enum TextAnchor : int { kAnchorLeft = 0, kAnchorCentre = 1, kAnchorRight = 2 };

// True when the point lies inside `rect` shrunk by `inset` on every side and the picture was drawn
// over the whole, unshrunk rectangle. (-1, -1) means "no pointer".
bool DrawHoverImage(Canvas canvas, const Rect& rect, const QImage* image, int pointerX,
                    int pointerY, int inset);

// "%d" for a whole value, "%.02f" otherwise, then a blank and the unit when there is one.
QString FormatNumber(float value, const QString& unit);

// The text box for a measured text of width w and height h, per anchor; empty for a bad anchor.
// DrawNumber's boxes are one pixel wider on the left (anchors 0, 1) and on the right (anchor 1).
Rect NumberTextRect(int x, int y, int w, int h, int anchor);
Rect LabelTextRect(int x, int y, int w, int h, int anchor);

void DrawNumber(Canvas canvas, int x, int y, float value, const QFont* font, std::uint32_t rgb,
                const QString& unit, int anchor);
void DrawLabel(Canvas canvas, int x, int y, const QFont* font, std::uint32_t rgb,
               const QString& text, int anchor);

// The halo: a white (alpha 80) arc 2.5 x penWidth + 4 wide under the arc itself, which is then
// 2.5 x penWidth wide.
void DrawArcGauge(Canvas canvas, int centreX, int centreY, int radius, float penWidth,
                  std::uint32_t argb, float startAngle, float sweepAngle, bool halo);

// Three concentric discs: a dark-light-dark rim, a lit face (90 %), a solid centre (50 %).
void DrawKnob(Canvas canvas, std::uint32_t rgb, int centreX, int centreY, int diameter);

void FillDot(Canvas canvas, std::uint32_t rgb, int centreX, int centreY, int diameter);

// Gradient from the colour minus 50 per channel (top left) to plus 50 (bottom right), each channel
// wrapping modulo 256.
void DrawGradientDot(Canvas canvas, int centreX, int centreY, std::uint32_t rgb, int diameter);
std::uint32_t ShiftChannels(std::uint32_t rgb, int delta);

void FillRect(Canvas canvas, const Rect& rect, std::uint32_t rgb);
void FillRect(Canvas canvas, int left, int top, int right, int bottom, std::uint32_t rgb);

// The image stretched over the whole buffer.
void FillSurfaceWithImage(Canvas canvas, const QImage* image);

// Where a recorded call's pixels can land on `target` (a little generous around antialiased edges):
// one bounding rectangle, and a closer region of a few rectangles (an arc's swept stretch of ring).
QRect DrawCallBounds(const QImage& target, const DrawCall& call);
QRegion DrawCallArea(const QImage& target, const DrawCall& call);
// For two calls of one arc that differ in their sweep alone, the pixels where their pictures can
// differ (the ring between the two ends, with both ends' caps) into `area`; false for any other
// pair of calls.
bool SweepChangeArea(const QImage& target, const DrawCall& before, const DrawCall& now,
                     QRegion& area);
// Draws a recorded call as the routine that recorded it would have.
void DrawRecordedCall(Canvas canvas, const DrawCall& call);

}  // namespace render
