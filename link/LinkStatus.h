// The one way a failure of the device link, or of a unit model's transaction on it, is told: what
// went wrong, or kOk. Operations that only succeed or fail still answer true or false; the channel
// keeps the status of its last failure for whoever needs the reason.
#pragma once

enum class LinkStatus {
    kOk = 0,
    kNotFound,      // nothing with that vendor/product, or the path is gone
    kAccessDenied,  // present, but the system refuses access (a set-up step on Linux)
    kBusy,          // present, but another program holds the interface
    kFailed,        // any other failure of the system call, or a transaction that got no answer
    kBadPec,        // an answer came, but its packet error code does not match
};

// The HID transport's name for the same type.
using HidStatus = LinkStatus;
