/*
 * Looks up the embedded PNG resources by number, decodes them into premultiplied images and fills
 * the two picture sets at start. LoadAllImages runs every lookup first, then hands the found bytes
 * to DecodeFound, which spreads the decodes over up to four threads. Only after all threads are
 * joined does it walk the jobs again in list order, to report failures and move images into their
 * fields. Every failure goes through Fail, which shows the message and then asks the owner to end.
 * LendPictures then gives a model pointers into a set, so the set must outlive the model's
 * drawing.
 */
#include "app/AssetLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "units/Device.h"

// Q_INIT_RESOURCE declares and calls a registration function by name, so it is called here at file
// scope rather than inside the assets namespace.
static void InitAssetResources() {
    Q_INIT_RESOURCE(vantorix_assets);
}

namespace assets {

namespace {

// One load of the start-up order: which picture, into which field.
struct Job {
    int id;
    // Points into one of the caller's PictureSets; written only after a successful decode.
    QImage* field;
    ResourceBytes resource;
    // Written by exactly one decode thread, because indices are handed out by an atomic counter.
    QImage image;
};

// The message comes first, then the end request; an empty hook is skipped. This runs once per
// failed picture, so several failures give several messages.
void Fail(const LoadHooks& hooks, const QString& message) {
    if (hooks.message) {
        hooks.message(message);
    }
    if (hooks.endWindow) {
        hooks.endWindow();
    }
}

// A null image is lent as nullptr, so the model sees a missing picture rather than an empty one.
const QImage* OrNull(const QImage& image) {
    return image.isNull() ? nullptr : &image;
}

}  // namespace

void EnsureResources() {
    // A function-local static is initialized only once, even when the first calls are concurrent,
    // so registration runs exactly once however many callers arrive.
    static const bool done = [] {
        InitAssetResources();
        return true;
    }();
    (void)done;
}

QString ResourcePath(int id) {
    return QStringLiteral(":/png/%1.png").arg(id);
}

ResourceBytes EmbeddedPng(int id) {
    EnsureResources();
    const QResource resource(ResourcePath(id));
    if (!resource.isValid()) {
        return {ResourceState::kMissing, {}};
    }
    if (resource.size() == 0) {
        return {ResourceState::kEmpty, {}};
    }
    if (resource.data() == nullptr) {
        return {ResourceState::kNotLoadable, {}};
    }
    // A compressed resource must be inflated into a new array. An empty result counts as
    // kNotLockable.
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        QByteArray bytes = resource.uncompressedData();
        if (bytes.isEmpty()) {
            return {ResourceState::kNotLockable, {}};
        }
        return {ResourceState::kFound, bytes};
    }
    // The resource lives in the executable for the life of the process: no copy.
    return {ResourceState::kFound,
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                    static_cast<qsizetype>(resource.size()))};
}

QString FailureMessage(ResourceState state) {
    switch (state) {
        case ResourceState::kMissing:
            return QStringLiteral("找不到PNG资源!");
        case ResourceState::kEmpty:
            return QStringLiteral("资源大小为0!");
        case ResourceState::kNotLoadable:
            return QStringLiteral("加载资源失败!");
        case ResourceState::kNotLockable:
            return QStringLiteral("锁定资源失败!");
        case ResourceState::kFound:
        default:
            return {};
    }
}

QImage DecodePng(const QByteArray& bytes) {
    QBuffer buffer;
    // The buffer is filled before it is opened, so reading starts at the first byte.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    // A failed read returns a default image, which callers detect with isNull.
    if (!reader.read(&image)) {
        return {};
    }
    // In place for 32-bit images: premultiplied pixels are what the painter blends fastest.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Loads synchronously on the calling thread. After a decode failure it still returns the image,
// which is then null.
QImage LoadImage(int id, const LoadHooks& hooks, const ResourceLookup& lookup) {
    const ResourceBytes resource = lookup(id);
    if (resource.state != ResourceState::kFound) {
        Fail(hooks, FailureMessage(resource.state));
        return {};
    }
    QImage image = DecodePng(resource.bytes);
    if (image.isNull()) {
        Fail(hooks, QString::fromUtf8(kDecodeFailed));
    }
    return image;
}

namespace {

// Every picture of both sets with the field it goes to; a picture both kinds draw is loaded once
// for each.
std::vector<Job> PictureJobs(PictureSet& direct, PictureSet& bridged) {
    return {
        {kDirectBackground, &direct.background, {}, {}},
        {kHomeBackground, &bridged.background, {}, {}},
        {kPanelHover, &direct.panelHover, {}, {}},
        {kRingHover, &direct.ringHover, {}, {}},
        {kCloseHover, &direct.closeHover, {}, {}},
        {kMaximizeHover, &direct.maximizeHover, {}, {}},
        {kMinimizeHover, &direct.minimizeHover, {}, {}},
        {kWideStripHover, &direct.stripHover, {}, {}},
        {kCloseHover, &bridged.closeHover, {}, {}},
        {kMaximizeHover, &bridged.maximizeHover, {}, {}},
        {kMinimizeHover, &bridged.minimizeHover, {}, {}},
        {kConnected, &bridged.connected, {}, {}},
        {kDisconnected, &bridged.disconnected, {}, {}},
        {kUpdateButton, &bridged.updateButton, {}, {}},
        {kUpdateButtonHover, &bridged.updateButtonHover, {}, {}},
        {kToggleOff, &bridged.toggleOff, {}, {}},
        {kToggleOn, &bridged.toggleOn, {}, {}},
        {kStripHover, &bridged.stripHover, {}, {}},
        {kPanelFrame, &bridged.panelFrame, {}, {}},
    };
}

// Decodes every found picture on a few threads, largest first, so the two big backgrounds start
// at once on separate cores.
void DecodeFound(std::vector<Job>& jobs) {
    constexpr unsigned kMaxThreads = 4;
    std::vector<Job*> order;
    for (Job& job : jobs) {
        if (job.resource.state == ResourceState::kFound) {
            order.push_back(&job);
        }
    }
    // The sort is stable, so pictures of equal size keep their list order.
    std::stable_sort(order.begin(), order.end(), [](const Job* a, const Job* b) {
        return a->resource.bytes.size() > b->resource.bytes.size();
    });
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // next++ is an atomic fetch-and-add, so each index goes to exactly one worker. A worker
        // stops at the first index past the end.
        for (std::size_t i = next++; i < order.size(); i = next++) {
            order[i]->image = DecodePng(order[i]->resource.bytes);
        }
    };
    // hardware_concurrency may report 0, so at least 2 is assumed. With 8 cores, min(8,4)=4 gives
    // 3 extra threads plus this one; with 0 reported, 1 extra thread plus this one.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min(cores, kMaxThreads); ++t) {
        threads.emplace_back(worker);
    }
    // The calling thread decodes too, instead of idling until the joins.
    worker();
    for (std::thread& t : threads) {
        t.join();
    }
}

}  // namespace

void LoadAllImages(PictureSet& direct, PictureSet& bridged, const LoadHooks& hooks,
                   const ResourceLookup& lookup) {
    std::vector<Job> jobs = PictureJobs(direct, bridged);
    // Lookups run here one after another, before any decoding starts.
    for (Job& job : jobs) {
        job.resource = lookup(job.id);
    }
    DecodeFound(jobs);
    for (Job& job : jobs) {
        // Failures are reported in list order after every decode has finished, so the messages
        // come in load order whichever thread finished first.
        if (job.resource.state != ResourceState::kFound) {
            Fail(hooks, FailureMessage(job.resource.state));
        } else if (job.image.isNull()) {
            Fail(hooks, QString::fromUtf8(kDecodeFailed));
        } else {
            *job.field = std::move(job.image);  // a failed load keeps what the field had
        }
    }
}

// The lent pointers refer into p, which must stay alive and unchanged while the device draws from
// it.
void LendPictures(Device& device, const PictureSet& p) {
    // A kind draws only the pictures it knows; the other kind's stay null in its set.
    device.TakePictures({OrNull(p.background), OrNull(p.panelHover), OrNull(p.closeHover),
                         OrNull(p.maximizeHover), OrNull(p.minimizeHover), OrNull(p.ringHover),
                         OrNull(p.stripHover), OrNull(p.connected), OrNull(p.disconnected),
                         OrNull(p.panelFrame), OrNull(p.updateButton), OrNull(p.updateButtonHover),
                         OrNull(p.toggleOff), OrNull(p.toggleOn)});
}

}  // namespace assets
