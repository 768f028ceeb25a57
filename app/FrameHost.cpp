/*
 * Owns the window's composition and background images, the fonts, the client size and the DPI
 * scale, and composes each frame of the current unit model. Resize rebuilds in a fixed order:
 * size, scale, fonts, buffers, the model's draw context and layout, then the background. Compose
 * records the model's drawing calls and compares them with the last frame's record. It restores
 * the background under the changed region and replays every call clipped there. Present then
 * copies just that region to the window.
 */
#include "app/FrameHost.h"

#include <QPainter>

#include "render/Canvas.h"
#include "render/Primitives.h"

void FrameHost::SetClientSize(float width, float height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void FrameHost::CreateBuffers() {
    // Fractional client sizes are truncated to whole pixels for both images.
    const QSize size(static_cast<int>(clientWidth_), static_cast<int>(clientHeight_));
    composition_ = QImage(size, QImage::Format_RGB32);
    background_ = QImage(size, QImage::Format_RGB32);
    wholeFrame_ = true;
}

void FrameHost::CreateStartFonts() {
    // The DPI passed is the scale times 96, so a scale of 1.25 makes fonts for 120 DPI.
    fonts::CreateFonts(fonts_, fonts::kStartSizes, dpiScale_ * kBaseDpi);
}

void FrameHost::EquipFonts(Device& device) {
    device.TakeFonts({&fonts_.main, &fonts_.small, &fonts_.large, &fonts_.medium});
}

void FrameHost::SetUp(Device& device) {
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
    wholeFrame_ = true;
}

void FrameHost::RenderBackground(const Device& device) {
    if (!background_.isNull()) {
        render::FillSurfaceWithImage(&background_, device.backgroundImage());
    }
    wholeFrame_ = true;
}

void FrameHost::Resize(Device& device, float width, float height, double dpiScale) {
    SetClientSize(width, height);
    dpiScale_ = dpiScale;
    device.SetClientSize(clientWidth_, clientHeight_);
    device.SetDpiScale(dpiScale_);
    // Fonts are rebuilt before EquipFonts so the model is lent the new sizes before it lays out.
    fonts::CreateFonts(fonts_, fonts::SizesForClient(clientHeight_, dpiScale_),
                       dpiScale_ * kBaseDpi);
    EquipFonts(device);
    CreateBuffers();
    // This comes after CreateBuffers and before Layout, so the model lays out and draws against
    // the new image.
    device.SetDrawContext(&composition_);  // the buffer was replaced
    device.Layout();
    RenderBackground(device);
}

QRegion FrameHost::Compose(Device& device, bool connected, int pointerX, int pointerY) {
    // Before CreateBuffers there is no image, so nothing is drawn and an empty region tells the
    // caller there is nothing to show.
    if (composition_.isNull()) {
        return {};
    }
    thisFrame_.Clear();
    {
        // The canvas only records into thisFrame_. Pixels are written later, in the replay.
        const render::Canvas recording(&composition_, &thisFrame_);
        device.DrawDashboard(recording, pointerX, pointerY);
        if (connected) {
            device.DrawConnected(recording);
        } else {
            device.DrawDisconnected(recording);
        }
    }
    // A pending whole-frame request skips the comparison and marks the whole image as changed.
    const QRegion changed =
        wholeFrame_ ? QRegion(composition_.rect())
                    : render::ChangedRegion(lastFrame_, thisFrame_, composition_, changeScratch_);
    // The request is used up by this frame, so the next frame draws only what changed.
    wholeFrame_ = false;
    if (!changed.isEmpty()) {
        {
            QPainter restore(&composition_);
            // Source mode copies background pixels over the old drawing instead of blending with
            // it.
            restore.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : changed) {
                restore.drawImage(r.topLeft(), background_, r);
            }
        }
        render::Replay(thisFrame_, &composition_, changed);
    }
    // After the swap, lastFrame_ is this frame's record for the next comparison, and thisFrame_
    // holds the older record until the next Clear.
    lastFrame_.Swap(thisFrame_);
    return changed;
}

void FrameHost::Present(QPainter& window, const QRegion& region) const {
    window.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
        window.drawImage(r.topLeft(), composition_, r);
    }
}
