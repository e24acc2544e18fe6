/*
 * Both Serialize methods write their fields to the archive in a fixed order and read them back in
 * that same order, so any new field must go in at the same spot in both branches of its method.
 */
#include "zave/document/capture.h"

void CCapture::Serialize(zave::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Description << m_Position;
    } else {
        ar >> m_Description >> m_Position;
    }
}

void CBookMark::Serialize(zave::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Position << m_Kind;
    } else {
        ar >> m_Position >> m_Kind;
    }
}
