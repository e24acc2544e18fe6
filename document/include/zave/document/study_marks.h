#pragma once
// The rules of a study's marks: when a press makes a mark, how the review steps from mark to
// mark (and from exercise event to exercise event), and the bytes of the marks file.

#include "zave/wintypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::marks {

// A mark must lie more than this many frames after the last one.
inline constexpr DWORD kLeastMarkGap = 10000;

inline bool IsFarEnough(UINT lastMark, DWORD position) { return lastMark + kLeastMarkGap < position; }

// The stop the review moves to, over ascending stops (marks, or event times in frames): Next
// goes to the first stop after the position, or stays on the last one; nothing beyond the
// last. Previous goes to the last stop before the position; nothing at or before the first.
std::optional<DWORD> NextStop(const std::vector<DWORD>& stops, DWORD position);
std::optional<DWORD> PreviousStop(const std::vector<DWORD>& stops, DWORD position);

// The marks file of a study: the folder text (a prefix that ends with a separator) followed by
// the id as eight digits.
std::filesystem::path MarksFilePath(std::string_view folder, int studyId);

// The file's bytes: a 32-bit count, then each mark as a 32-bit number, little-endian.
std::string EncodeMarks(const std::vector<UINT>& marks);
// The marks of a file; nothing, with the reason, when the count is negative or the file is
// shorter than its count says. Bytes after the last mark are not read.
std::optional<std::vector<UINT>> DecodeMarks(std::string_view bytes, std::string* error = nullptr);

}  // namespace zave::marks

// The thread the space bar starts during a scan: adds a mark to the document's study.
class CMervaneDoc;
UINT MarkThreadProc(CMervaneDoc* document);
