// The bridged unit's page background, decoded again off the UI thread at each page switch (only one
// big page picture is kept in memory). The UI thread asks for a page and later takes the picture.
#pragma once

#include <QImage>
#include <future>

class PageBackground {
  public:
    enum class Outcome { kNothingYet, kReady, kFailed };

    ~PageBackground();

    // Starts decoding the embedded picture; a decode still under way is waited for first.
    void Request(int pictureId);
    // A finished decode's picture goes to `picture` (kReady); a picture that cannot be decoded
    // leaves `picture` as it was (kFailed). Nothing is taken while the decode runs.
    Outcome Take(QImage& picture);

  private:
    std::future<QImage> decode_;
};
