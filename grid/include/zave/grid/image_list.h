#pragma once
// A list of same-sized images that cells and buttons draw by index: the caller owns it and
// fills it from a strip of pictures, one colour of which counts as transparent.

#include "zave/wintypes.h"

#include <QImage>

#include <vector>

class CDC;

struct IMAGEINFO {
    RECT rcImage;  // the image's place in the strip, right and bottom exclusive
};

class CImageList {
public:
    CImageList() = default;

    // Images of cx by cy pixels; the flags and counts of the Windows call are not needed here.
    BOOL Create(int cx, int cy, UINT flags = 0, int initial = 0, int grow = 0);
    // Cuts the strip into images of the list's width, left to right (a strip narrower than one
    // image gives none); pixels of the mask colour become transparent. Returns the index of
    // the first image added, -1 when none was.
    int Add(const QImage& strip, COLORREF mask);

    int GetImageCount() const { return int(images_.size()); }
    // FALSE for an index the list does not hold.
    BOOL GetImageInfo(int index, IMAGEINFO* info) const;
    // Draws image index with its top-left corner at pt; FALSE for an index the list lacks.
    BOOL Draw(CDC* dc, int index, POINT pt) const;

private:
    int cx_ = 0;
    int cy_ = 0;
    std::vector<QImage> images_;
};
