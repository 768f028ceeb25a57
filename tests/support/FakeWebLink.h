// Stands in for the browser: remembers each address it was asked to open and answers as told.
#pragma once

#include <QList>
#include <QUrl>

#include "platform/WebLink.h"

class FakeWebLink final : public WebLink {
  public:
    bool Open(const QUrl& url) override {
        opened.append(url);
        return succeed;
    }

    bool succeed = true;
    QList<QUrl> opened;
};
