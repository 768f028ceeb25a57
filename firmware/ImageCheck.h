// The whole-image check: before the unit is sent to its boot area, the file is read once from its
// start to its end, so that a corrupted, truncated or foreign image never reaches the unit. The
// upload itself then reads the same lines through the same reader.
//
// An image passes when every line up to the end-of-file record is a well-formed record (':', hex
// digits, the length its byte count declares, a correct checksum, a known record type), every data
// record carries one 32-byte frame, at least two data records stand before the end-of-file record,
// only empty lines follow it, and the head record names the unit's model.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "firmware/CHexFile.h"

namespace upgrade {

struct ImageCheckResult {
    bool ok = false;
    int line = 0;         // 1-based line of the first fault, 0 when none or not tied to a line
    std::string message;  // the fault, or what was checked
    int dataRecords = 0;
};

// Reads `image` (open) from its start; rewinds it again before returning. `unitModel` is the model
// name the unit reported to the poll; when empty, the model is left to the check the upload makes
// against the unit's answer in its boot area.
ImageCheckResult CheckImage(CHexFile& image, std::span<const std::uint8_t> unitModel);

}  // namespace upgrade
