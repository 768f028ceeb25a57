// The reading log's CSV read back as history, and a span of history written as such a CSV. Both use
// the log's own header and row layout, so a file read back and written again has the same columns.
#pragma once

#include <QString>
#include <cstddef>
#include <span>

#include "units/ReadingHistory.h"

namespace history {

struct CsvRead {
    HistoryData data;         // series numbered from 1 in the order they appear
    std::size_t rows = 0;     // rows taken
    std::size_t skipped = 0;  // lines that were not a whole row (a cut-off last line among them)
    QString error;            // set when the file could not be read at all
};

// Reads a CSV with the log's header (columns found by their keys, in any order). A line that is not
// a whole row is skipped and counted, so a log still being written can be read.
CsvRead ReadHistoryCsv(const QString& path);

// Writes the samples of one series with the log's header; false with `error` set when it fails.
// The file is replaced only once it is whole.
bool WriteHistoryCsv(const QString& path, const ReadingSeries& series,
                     std::span<const ReadingSample> samples, QString* error);

}  // namespace history
