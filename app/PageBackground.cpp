#include "app/PageBackground.h"

#include "app/AssetLoader.h"

PageBackground::~PageBackground() {
    if (decode_.valid()) {
        decode_.wait();
    }
}

void PageBackground::Request(int pictureId) {
    if (decode_.valid()) {
        decode_.wait();
    }
    decode_ = std::async(std::launch::async, [pictureId] {
        return assets::DecodePng(assets::EmbeddedPng(pictureId).bytes);
    });
}

PageBackground::Outcome PageBackground::Take(QImage& picture) {
    using namespace std::chrono_literals;
    if (!decode_.valid() || decode_.wait_for(0ms) != std::future_status::ready) {
        return Outcome::kNothingYet;
    }
    QImage decoded = decode_.get();
    if (decoded.isNull()) {
        return Outcome::kFailed;
    }
    picture = std::move(decoded);
    return Outcome::kReady;
}
