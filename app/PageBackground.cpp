/*
 * Keeps at most one background decode running on a std::async worker and remembers the page asked
 * for last. Take, polled on the UI thread, hands out a finished picture only when it belongs to
 * that page; otherwise it starts the wanted page's decode instead.
 */
#include "app/PageBackground.h"

#include "app/AssetLoader.h"

PageBackground::PageBackground(Decode decode) : decode_(std::move(decode)) {}

PageBackground::~PageBackground() {
    // Waits so the worker never calls decode_ after this object is gone.
    if (running_.valid()) {
        running_.wait();
    }
}

QImage PageBackground::DecodeEmbedded(int pictureId) {
    return assets::DecodePng(assets::EmbeddedPng(pictureId).bytes);
}

void PageBackground::Request(int page, int pictureId, int shownPage) {
    if (page == shownPage) {
        wanted_.reset();  // back where we are: a decode under way is dropped when it ends
        return;
    }
    wanted_.emplace(page, pictureId);
    if (!running_.valid()) {
        Start(page, pictureId);
    }
}

std::optional<PageBackground::Ready> PageBackground::Take() {
    using namespace std::chrono_literals;
    if (!running_.valid() || running_.wait_for(0ms) != std::future_status::ready) {
        return std::nullopt;
    }
    QImage picture = running_.get();
    if (!wanted_) {
        return std::nullopt;
    }
    // For example, page 2 is decoding when page 3 is pressed: page 2's picture is dropped here and
    // page 3's decode starts.
    if (wanted_->first != runningPage_) {
        Start(wanted_->first, wanted_->second);  // another page was pressed meanwhile
        return std::nullopt;
    }
    wanted_.reset();
    return Ready{runningPage_, std::move(picture)};
}

void PageBackground::Start(int page, int pictureId) {
    runningPage_ = page;
    running_ = std::async(std::launch::async, decode_, pictureId);
}
