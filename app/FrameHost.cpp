#include "app/FrameHost.h"

#include <QPainter>

#include "render/FramePainter.h"
#include "render/Primitives.h"

void FrameHost::SetClientSize(float width, float height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void FrameHost::CreateBuffers() {
    const QSize size(static_cast<int>(clientWidth_), static_cast<int>(clientHeight_));
    composition_ = QImage(size, QImage::Format_RGB32);
    background_ = QImage(size, QImage::Format_RGB32);
}

void FrameHost::CreateStartFonts() {
    fonts::CreateFonts(fonts_, fonts::kStartSizes, dpiScale_ * kBaseDpi);
}

void FrameHost::EquipFonts(Device& device) {
    device.TakeFonts({&fonts_.main, &fonts_.small, &fonts_.large, &fonts_.medium});
}

void FrameHost::SetUp(Device& device) {
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
}

void FrameHost::RenderBackground(const Device& device) {
    if (!background_.isNull()) {
        render::FillSurfaceWithImage(&background_, device.backgroundImage());
    }
}

void FrameHost::Resize(Device& device, float width, float height, double dpiScale) {
    SetClientSize(width, height);
    dpiScale_ = dpiScale;
    device.SetClientSize(clientWidth_, clientHeight_);
    device.SetDpiScale(dpiScale_);
    fonts::CreateFonts(fonts_, fonts::SizesForClient(clientHeight_, dpiScale_),
                       dpiScale_ * kBaseDpi);
    EquipFonts(device);
    CreateBuffers();
    device.SetDrawContext(&composition_);  // the buffer was replaced
    device.Layout();
    RenderBackground(device);
}

void FrameHost::Paint(QPainter& window, const QRect& clip, Device& device, bool connected,
                      int pointerX, int pointerY) {
    {
        QPainter compose(&composition_);
        compose.setCompositionMode(QPainter::CompositionMode_Source);
        compose.drawImage(clip.topLeft(), background_, clip);
    }
    {
        // One painter for the whole frame; each drawing routine saves and restores its settings.
        FramePainter frame(&composition_);
        device.DrawDashboard(pointerX, pointerY);
        if (connected) {
            device.DrawConnected();
        } else {
            device.DrawDisconnected();
        }
    }
    window.setCompositionMode(QPainter::CompositionMode_Source);
    window.drawImage(clip.topLeft(), composition_, clip);
}
