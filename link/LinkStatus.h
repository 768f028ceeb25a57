// The one way a failure of the device link, or of a unit model's transaction on it, is told: what
// went wrong, or kOk. Every operation of the link answers a LinkResult: kOk, with the value the
// operation yields if it yields one, or the reason it failed.
#pragma once

#include <utility>

enum class LinkStatus {
    kOk = 0,
    kNotFound,      // nothing with that vendor/product, or the path is gone
    kAccessDenied,  // present, but the system refuses access (a set-up step on Linux)
    kBusy,          // present, but another program holds the interface (or a write is under way)
    kFailed,        // any other failure of the system call, or a transaction that got no answer
    kBadPec,        // an answer came, but its packet error code does not match
};

// The HID transport's name for the same type.
using HidStatus = LinkStatus;

// kOk and a value, or a failure. Built from a value it is kOk; built from a status it is that
// status, and the value is its type's default.
template <typename T = void>
class [[nodiscard]] LinkResult {
  public:
    constexpr LinkResult(T value) : value_(std::move(value)) {}
    constexpr LinkResult(LinkStatus status) : status_(status) {}

    constexpr bool ok() const { return status_ == LinkStatus::kOk; }
    constexpr explicit operator bool() const { return ok(); }
    constexpr LinkStatus status() const { return status_; }
    constexpr const T& value() const& { return value_; }
    constexpr T&& value() && { return std::move(value_); }

  private:
    T value_{};
    LinkStatus status_ = LinkStatus::kOk;
};

// An operation that only succeeds or fails.
template <>
class [[nodiscard]] LinkResult<void> {
  public:
    constexpr LinkResult() = default;
    constexpr LinkResult(LinkStatus status) : status_(status) {}

    constexpr bool ok() const { return status_ == LinkStatus::kOk; }
    constexpr explicit operator bool() const { return ok(); }
    constexpr LinkStatus status() const { return status_; }
    // The first failure of two steps that both had to succeed.
    constexpr LinkResult And(LinkResult next) const { return ok() ? next : *this; }

    friend constexpr bool operator==(LinkResult, LinkResult) = default;

  private:
    LinkStatus status_ = LinkStatus::kOk;
};
