#pragma once
// The beat measurements file of a study: the 32-bit number of records, then the records one
// after the other, each as CBeatPoints::Store writes it (852 bytes), little-endian.
//
// A file is rewritten in place and never shortened, so a file that once held more records
// keeps their bytes after the new ones; readers take only the records the count names.

#include "zave/signal/beat_points.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zave::scan {

// The file of a study: the folder setting (a Windows path ending in its separator) with the
// study id written "%08d" appended directly, mapped to this machine.
std::filesystem::path MeasurementsFilePath(std::string_view folder, int studyId);

// The file's bytes for the records, in list order.
std::string EncodeMeasurements(const quenvar::beatPoints::CBeatPointsList& records);

enum class MeasurementsWrite { written, cannotOpen, writeFailed };

// Writes the bytes from the file's start, creating the file when absent and keeping whatever
// lies beyond them; flushed to the disk before it is closed.
MeasurementsWrite WriteMeasurementsFile(const std::filesystem::path& file, std::string_view bytes);

enum class MeasurementsRead { read, cannotOpen, damaged };

// Reads the records of a file into `records` (emptied first). A file shorter than its count
// says is damaged, and nothing of it is kept; `error` then tells what was wrong.
MeasurementsRead ReadMeasurementsFile(const std::filesystem::path& file,
                                      quenvar::beatPoints::CBeatPointsList& records,
                                      std::string* error = nullptr);
// The same for the file's bytes, as the database keeps them (never cannotOpen).
MeasurementsRead DecodeMeasurements(std::string bytes, quenvar::beatPoints::CBeatPointsList& records,
                                    std::string* error = nullptr);

}  // namespace zave::scan
