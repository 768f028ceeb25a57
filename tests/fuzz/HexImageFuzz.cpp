// Fuzz target: a firmware image file as any bytes, through the Intel HEX reader, the whole-image
// check and the head record's model comparison, as the upgrade reads them before and during an
// upload. The input's first byte gives the length of the unit's model name (0 to 31, as the unit
// can report), the bytes after it the name, the rest the file.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "firmware/CHexFile.h"
#include "firmware/HeadRecord.h"
#include "firmware/ImageCheck.h"
#include "firmware/UpgradeProtocol.h"
#include "fuzz/MemoryFile.h"

namespace {

constexpr int kMaxLinesRead = 100000;  // more than any input of max_len can hold

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The lines as the upload reads them after a passed check: every record parsed, the head record
// announced and its model compared.
void ReadAsUpload(CHexFile& image, std::span<const std::uint8_t> unitModel) {
    int dataRecords = 0;
    for (int lines = 0; lines < kMaxLinesRead && !image.AtEnd(); ++lines) {
        image.ReadLine();
        Check(image.Line().size() <= CHexFile::kMaxLineLength);
        if (!image.ParseRecord() || image.Record().recordType != upgrade::kDataRecordType) {
            continue;
        }
        if (dataRecords++ == 0) {
            (void)upgrade::PackageAnnouncement(image.Record());
            const upgrade::ModelCheckResult model =
                upgrade::CheckModelName(unitModel, image.Record());
            Check(model.ok == model.failure.empty());
        }
    }
    Check(image.AtEnd());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile& file = *new MemoryFile("hex-image");  // lives until the process ends
    if (size == 0) {
        return 0;
    }
    const std::size_t nameLength =
        std::min<std::size_t>(data[0] % (upgrade::kMaxModelNameLength + 1), size - 1);
    const std::span<const std::uint8_t> unitModel(data + 1, nameLength);
    file.Write(std::span(data + 1 + nameLength, size - 1 - nameLength));

    CHexFile image;
    image.SetPath(file.Path());
    Check(image.Open());
    Check(!image.Open());  // already open
    Check(image.RecordCount() >= 0);

    for (const auto model : {unitModel, std::span<const std::uint8_t>()}) {
        const upgrade::ImageCheckResult result = upgrade::CheckImage(image, model);
        Check(!result.message.empty());
        Check(result.line >= 0);
        Check(!result.ok || (result.line == 0 && result.dataRecords >= 2));
        // The check leaves the file at its start for the upload.
        Check(!image.AtEnd());
    }
    ReadAsUpload(image, unitModel);
    image.Close();
    Check(!image.IsOpen() && image.AtEnd() && !image.ReadLine());
    return 0;
}
