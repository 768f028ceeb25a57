// A text field that one thread replaces while another copies it: both happen under a short lock, so
// a reader never sees a string in the middle of replacement. Copies share the string's storage, so
// a read costs no allocation.
#pragma once

#include <QString>
#include <mutex>
#include <utility>

class GuardedText {
  public:
    GuardedText() = default;
    explicit GuardedText(QString text) : text_(std::move(text)) {}
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    void Set(QString text) {
        QString old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(text_, std::move(text));
        }
        // The old string is released outside the lock.
    }

    QString Get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

  private:
    mutable std::mutex mutex_;
    QString text_;
};
