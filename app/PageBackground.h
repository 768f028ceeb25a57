// The bridged unit's page and its background picture, switched together. The picture is decoded
// again off the UI thread at each switch (only one big page picture is kept in memory), and the
// page changes only once its picture is ready, so the page drawn and the background under it
// always agree. A press while a decode runs never waits for it: the page pressed last wins.
#pragma once

#include <QImage>
#include <functional>
#include <future>
#include <optional>
#include <utility>

class PageBackground {
  public:
    // Decodes the background picture with this identifier; runs on a worker thread. A null image
    // means the picture could not be decoded.
    using Decode = std::function<QImage(int pictureId)>;

    struct Ready {
        int page = 0;
        QImage picture;  // null: the decode failed
    };

    explicit PageBackground(Decode decode);
    ~PageBackground();  // waits for a decode under way
    PageBackground(const PageBackground&) = delete;
    PageBackground& operator=(const PageBackground&) = delete;

    // The embedded picture.
    static QImage DecodeEmbedded(int pictureId);

    // The user asked for `page`, whose background is `pictureId`, while `shownPage` is shown.
    // Asking for the page shown drops a switch that has not happened yet.
    void Request(int page, int pictureId, int shownPage);
    // UI thread: the page to switch to and its picture, once the decode of the page asked for last
    // has ended; nothing while none has.
    std::optional<Ready> Take();

  private:
    void Start(int page, int pictureId);

    Decode decode_;
    std::future<QImage> running_;
    int runningPage_ = -1;
    std::optional<std::pair<int, int>> wanted_;  // page and picture asked for last
};
