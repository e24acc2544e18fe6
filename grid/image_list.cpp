/*
 * Cuts a horizontal strip of equal frames into separate ARGB images and draws them one at a time.
 * Create must run first: it sets the frame size and empties the list. Each Add appends one image
 * per whole frame of the strip. GetImageInfo and Draw then address those images by index.
 */
#include "zave/grid/image_list.h"

#include "zave/draw/dc.h"

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    cx_ = cx;
    cy_ = cy;
    images_.clear();
    return TRUE;
}

int CImageList::Add(const QImage& strip, COLORREF mask)
{
    if (cx_ <= 0 || strip.isNull() || strip.width() < cx_)
        return -1;
    // Pixels of the mask colour are left transparent; the comparison ignores alpha.
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb maskRgb = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    const int first = GetImageCount();
    // Only whole frames are taken. A strip 50 wide with cx_ 16 gives three images, and the last 2
    // columns are dropped.
    for (int x = 0; x + cx_ <= argb.width(); x += cx_) {
        QImage image(cx_, cy_, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Rows beyond the strip's height stay transparent.
        for (int y = 0; y < cy_ && y < argb.height(); ++y) {
            for (int i = 0; i < cx_; ++i) {
                const QRgb pixel = argb.pixel(x + i, y);
                if ((pixel & 0xFFFFFF) != (maskRgb & 0xFFFFFF))
                    image.setPixel(i, y, pixel);
            }
        }
        images_.push_back(image);
    }
    // The index of the first image added, so callers can number the new frames.
    return first;
}

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const
{
    if (index < 0 || index >= GetImageCount() || !info)
        return FALSE;
    // Only rcImage is filled: the frame's place in a strip laid out side by side. For index 2 and
    // cx_ 16 it is {32, 0, 48, cy_}.
    info->rcImage = RECT{index * cx_, 0, (index + 1) * cx_, cy_};
    return TRUE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT pt) const
{
    if (!dc || index < 0 || index >= GetImageCount())
        return FALSE;
    dc->StretchImage(RECT{pt.x, pt.y, pt.x + cx_, pt.y + cy_}, images_[size_t(index)], RECT{0, 0, cx_, cy_});
    return TRUE;
}
