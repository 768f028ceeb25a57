// The pictures inside the executable: finding and decoding them by identifier, and loading all of
// them into the two unit models' picture sets at start. Decoding runs in parallel (the big
// backgrounds take a few hundred milliseconds each on one core); the messages still come in the
// order of the loads.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class Device;

namespace assets {

// Picture identifiers.
enum PictureId : int {
    kAppIcon = 128,
    kDirectBackground = 157,
    kHomeBackground = 156,
    kSettingsBackground = 167,
    kPanelHover = 135,
    kRingHover = 134,
    kCloseHover = 138,
    kMaximizeHover = 137,
    kMinimizeHover = 139,
    kWideStripHover = 162,
    kStripHover = 163,
    kPanelFrame = 164,
    kConnected = 154,
    kDisconnected = 155,
    kUpdateButton = 175,
    kUpdateButtonHover = 176,
    kToggleOff = 173,
    kToggleOn = 174,
};

// Where a resource lookup ended.
enum class ResourceState { kFound, kMissing, kEmpty, kNotLoadable, kNotLockable };

struct ResourceBytes {
    ResourceState state = ResourceState::kMissing;
    QByteArray bytes;  // shares the resource's own memory when found
};

using ResourceLookup = std::function<ResourceBytes(int id)>;
using MessageSink = std::function<void(const QString&)>;

// Where a failed picture sends its message, and how it ends the owner window (with Cancel).
struct LoadHooks {
    MessageSink message;
    std::function<void()> endWindow;
};

// Registers the executable's embedded resources (pictures and font); idempotent.
void EnsureResources();

// The embedded PNG resource ":/png/<id>.png".
ResourceBytes EmbeddedPng(int id);

QString ResourcePath(int id);

// The message for a failed step, or an empty string for kFound.
QString FailureMessage(ResourceState state);
inline const char* const kDecodeFailed = "创建图像流失败!";

// Decodes PNG bytes into a premultiplied image (the painter's fast path); null if undecodable.
QImage DecodePng(const QByteArray& bytes);

// One picture: the lookup, then the decode; a failure shows its message, ends the owner window and
// gives a null image.
QImage LoadImage(int id, const LoadHooks& hooks, const ResourceLookup& lookup = EmbeddedPng);

// The decoded pictures one unit model holds. Each model has its own copy of a picture both use.
struct PictureSet {
    QImage background;
    QImage panelHover;
    QImage ringHover;
    QImage closeHover;
    QImage maximizeHover;
    QImage minimizeHover;
    QImage stripHover;
    // Bridged unit only.
    QImage connected;
    QImage disconnected;
    QImage updateButton;
    QImage updateButtonHover;
    QImage toggleOff;
    QImage toggleOn;
    QImage panelFrame;
};

// Every picture of both models, in load order; decodes in parallel, reports in order.
void LoadAllImages(PictureSet& direct, PictureSet& bridged, const LoadHooks& hooks,
                   const ResourceLookup& lookup = EmbeddedPng);

// Points the model's picture fields at the set (a missing background keeps the old one).
void LendPictures(Device& device, const PictureSet& pictures);

}  // namespace assets
