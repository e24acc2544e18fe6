// What the signal views ask of the study document.

#include "mervane_doc.h"

// The sweep view's sink, where the sampler reported lost data.
void CMervaneDoc::AddBookMark(int kind, DWORD position)
{
    AddBookMark(std::make_shared<CBookMark>(position, BYTE(kind)));
}
