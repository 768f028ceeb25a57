// Opens a web address in the user's browser, behind an interface so tests can stand in for it.
#pragma once

#include <QString>
#include <QUrl>

class WebLink {
  public:
    virtual ~WebLink() = default;
    // True when the address was handed to the browser.
    virtual bool Open(const QUrl& url) = 0;
};

// The desktop's own handler for web addresses.
class DesktopWebLink final : public WebLink {
  public:
    bool Open(const QUrl& url) override;
};

// Shown in a message box when the link cannot be opened; %d is the result code.
inline constexpr char16_t kWebLinkFailureFormat[] = u"无法打开网页！错误代码: %d";

// The failure text with its result code filled in.
QString WebLinkFailureText(int resultCode);
