#pragma once
// The image file the sampler keeps open for its life, and the error file that records why it
// could not be opened. Nothing is ever written to the image file.

#include <string>
#include <string_view>

namespace zave::sampler {

class ImageFile {
public:
    ImageFile() = default;
    ~ImageFile() { Close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Opens (creating or truncating) the file at a Windows path for reading and appending; a
    // temporary file is gone once closed. Returns 0 or the error number of the failure.
    int Open(std::string_view windowsPath, bool temporary);
    void Flush();
    void Close();

private:
    int fd_ = -1;
};

// The 255 bytes of the error file for an image file that could not be opened: the message in
// Windows-1252, cut to fit, and zeros after it.
std::string ImageErrorText(std::string_view imagePath, int error);

// Writes ImageErrorText at the start of c:\err_dump.txt in text mode (each line feed becomes
// a carriage return and a line feed), creating the file when missing; nothing happens when it
// cannot be opened.
void WriteImageErrorFile(std::string_view imagePath, int error);

}  // namespace zave::sampler
